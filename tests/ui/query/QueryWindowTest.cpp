// The query window against the sample server through the real client
// stack: results, several result sets, messages and affected counts,
// server errors, cancelling, on-demand rows of a large result, copying,
// and .sql files.
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>

#include <fstream>
#include <memory>

#include "UiTestSupport.h"
#include "source/DBLogon.h"
#include "source/DBObjectFactory.h"
#include "support/TempDir.h"
#include "ui/query/ResultGrid.h"
#include "ui/query/SqlForm.h"

namespace rowspill::test {
namespace {

// Numbers holds 1 to 2500; the totals below, 12 Affected and the copied lines, are derived from
// this count.
constexpr int kNumbers = 2500;

// Resident memory of this process in bytes.
long long ResidentBytes() {
  // The second field of /proc/self/statm is resident pages, and multiplying by the page size gives
  // bytes. If the read fails, the result is 0.
  std::ifstream statm("/proc/self/statm");
  long long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

void FillNumbers(SampleServer& server) {
  // The recursive CTE counts x from 1 to kNumbers. T is "row x", and Note is "long note" for row 1
  // only, since CASE without ELSE gives NULL.
  server.ExecSqlite("Shop", "dbo",
                    "CREATE TABLE Numbers(N int PRIMARY KEY, T nvarchar(40), Note nvarchar(max));"
                    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " +
                        std::to_string(kNumbers) +
                        ") INSERT INTO Numbers SELECT x, 'row ' || x, CASE WHEN x = 1 THEN 'long note' END FROM c;");
}

// Most tests use the suite's server. The cancel and million-row tests log off and log on to a
// server of their own.
class QueryWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = std::make_unique<SampleServer>();
    FillNumbers(*server_);
    server_->Start();
  }
  static void TearDownTestSuite() { server_.reset(); }

  // The server is a parameter so tests can point the shared factory at their own server.
  void LogOn(SampleServer& server) {
    TStringList params{"server=127.0.0.1", "port=" + std::to_string(server.Port()), "database=Shop",
                       std::string("username=") + SampleServer::kUser,
                       std::string("password=") + SampleServer::kPassword, "auth=server"};
    ASSERT_TRUE(factory_.GetLogon().LogonByCmdLine(params));
  }
  void SetUp() override { LogOn(*server_); }
  void TearDown() override { factory_.GetLogon().Logoff(); }

  // Runs the editor's text and waits until the run has settled.
  static void RunAndWait(TSqlForm& form, const QString& sql = QString()) {
    // A null QString keeps the editor's text, so a test can run what is already there or selected;
    // an empty but non-null string would replace it.
    if (!sql.isNull()) form.Editor()->setText(sql);
    // The spy exists before Run, so a settle sent during Run is counted.
    QSignalSpy settled(&form, &TSqlForm::RunSettled);
    form.Run();
    ASSERT_TRUE(WaitFor([&] { return settled.count() > 0; })) << "the run did not settle";
  }
  static QString Memo(const TSqlForm& form) { return form.Memo()->toPlainText(); }

  static std::unique_ptr<SampleServer> server_;
  TDBObjectFactory& factory_ = *UDBGlobalStore::SourceDBObjectFactory;
  MessageLog messages_;
};

std::unique_ptr<SampleServer> QueryWindowTest::server_;

// Leading blanks and CR LF before the select do no harm. A NULL Note shows "NULL" on display, but
// Text gives "". The status reads "5 record(s)", two blanks, the seconds, then "second(s)".
// Clicking the "long note" cell opens a viewer titled Text, and the grid stays in cell mode.
TEST_F(QueryWindowTest, SelectFillsTheGridAndTheStatus) {
  TSqlForm form(factory_);
  form.resize(800, 600);
  form.show();
  RunAndWait(form, "  \r\n  SELECT N, T, Note FROM Numbers WHERE N <= 5 ORDER BY N");
  ASSERT_EQ(form.ResultCount(), 1);
  TResultModel* model = form.Grid(0)->ResultModel();
  EXPECT_EQ(model->rowCount(), 5);
  EXPECT_EQ(model->Title(1), "T");
  EXPECT_EQ(model->Text(4, 1), "row 5");
  EXPECT_EQ(model->data(model->index(1, 2)).toString(), "NULL");
  EXPECT_EQ(model->Text(1, 2), "");
  EXPECT_EQ(form.ResultArea()->currentWidget(), form.Grid(0));
  EXPECT_TRUE(QRegularExpression("^5 record\\(s\\)  [0-9.e-]+ second\\(s\\)$").match(form.StatusText()).hasMatch())
      << form.StatusText().toStdString();
  EXPECT_FALSE(Memo(form).contains("Executing...")) << Memo(form).toStdString();

  // A long text value opens in the text viewer when its cell is clicked.
  TPanDBGrid* grid = form.Grid(0);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(model->index(0, 2)).center());
  auto* viewer = form.findChild<TTextViewerForm*>();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->windowTitle(), "Text");
  EXPECT_EQ(viewer->Viewer()->toPlainText(), "long note");
  EXPECT_EQ(grid->Selection().Mode, TGridSelectMode::Cell);
}

TEST_F(QueryWindowTest, SeveralResultsMessagesAndAffectedCounts) {
  TSqlForm form(factory_);
  // Two selects give two result tabs. The print makes the messages tab "Messages (1)". The status
  // starts with 1 record(s), the row count of Result 1.
  RunAndWait(form,
             "select 1 as One\r\nprint 'between the results'\r\nselect N from Numbers where N <= 3\r\n"
             "update Numbers set T = T where N <= 7");
  ASSERT_EQ(form.ResultCount(), 2);
  EXPECT_EQ(form.ResultArea()->tabText(0), "Result 1");
  EXPECT_EQ(form.ResultArea()->tabText(1), "Result 2");
  EXPECT_EQ(form.Grid(0)->ResultModel()->Text(0, 0), "1");
  EXPECT_EQ(form.Grid(1)->ResultModel()->rowCount(), 3);
  EXPECT_TRUE(Memo(form).contains("between the results")) << Memo(form).toStdString();
  EXPECT_EQ(form.ResultArea()->tabText(2), "Messages (1)");
  EXPECT_EQ(form.StatusText().left(12), "1 record(s) ");

  // A script reports what it changed, in the memo.
  RunAndWait(form, "update Numbers set T = T where N <= 7\r\nupdate Numbers set T = T where N > 2495");
  EXPECT_EQ(form.ResultCount(), 0);
  EXPECT_EQ(form.ResultArea()->currentWidget(), form.Memo());
  const QStringList lines = Memo(form).split('\n');
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(lines[lines.size() - 2], "12 Affected");
  EXPECT_TRUE(lines.last().endsWith(" seconds. ")) << lines.last().toStdString();
}

TEST_F(QueryWindowTest, ServerErrorsShowNumberAndLineInRed) {
  TSqlForm form(factory_);
  struct Case {
    const char* sql;
    const char* header;
    const char* affected;  // the script's total, or nothing for a query
  } cases[] = {
      {"select * from NoSuchTable", "Msg 208, Level 16, Line 1", nullptr},
      {"update Numbers set T = T where N <= 3\r\n\r\nselect * from NoSuchTable\r\nupdate Numbers set T = T",
       "Msg 208, Level 16, Line 3", "3 Affected"},
  };
  for (const Case& c : cases) {
    RunAndWait(form, c.sql);
    const QString memo = Memo(form);
    EXPECT_TRUE(memo.contains(c.header)) << memo.toStdString();
    EXPECT_TRUE(memo.contains("Invalid object name 'NoSuchTable'.")) << memo.toStdString();
    EXPECT_EQ(form.Memo()->palette().color(QPalette::Text), QColor(0xFF, 0, 0));
    EXPECT_EQ(form.ResultArea()->currentWidget(), form.Memo());
    if (c.affected) {
      EXPECT_TRUE(memo.contains(QString("\n") + c.affected + "\n")) << memo.toStdString();
    }
  }
  // The window goes on working after an error (the script's connection was
  // opened again).
  RunAndWait(form, "select count(*) as C from Numbers");
  ASSERT_EQ(form.ResultCount(), 1);
  EXPECT_EQ(form.Grid(0)->ResultModel()->Text(0, 0), QString::number(kNumbers));
  EXPECT_EQ(form.Memo()->palette().color(QPalette::Text), QApplication::palette().color(QPalette::Text));
}

TEST_F(QueryWindowTest, SelectionRunsAloneAndDefinedValuesAreApplied) {
  TSqlForm form(factory_);
  form.Editor()->setText("select 1 as A\r\nselect 2 as B\r\n");
  form.Editor()->setSelection(1, 0, 1, 13);
  RunAndWait(form);
  ASSERT_EQ(form.ResultCount(), 1);
  EXPECT_EQ(form.Grid(0)->ResultModel()->Title(0), "B");

  // The DEFINE line is not sent, and &&n becomes 3, so three rows come back.
  RunAndWait(form, "DEFINE n = 3\r\nselect N from Numbers where N <= &&n order by N");
  ASSERT_EQ(form.ResultCount(), 1) << Memo(form).toStdString();
  EXPECT_EQ(form.Grid(0)->ResultModel()->rowCount(), 3);
}

// The first 1000 rows come with the run, and the status already shows all 2500. Each scroll to the
// bottom fetches up to FetchRows more: 2000, then 2500, after which the model ends.
TEST_F(QueryWindowTest, LargeResultArrivesAsTheGridScrolls) {
  TSqlForm form(factory_);
  form.PrefetchRows = 1000;
  form.FetchRows = 1000;
  form.resize(800, 600);
  form.show();
  RunAndWait(form, "select N, T from Numbers order by N");
  TPanDBGrid* grid = form.Grid(0);
  TResultModel* model = grid->ResultModel();
  EXPECT_EQ(model->rowCount(), 1000);
  EXPECT_FALSE(model->Ended());
  // The count statement knows the total before the rows are read.
  EXPECT_EQ(form.StatusText().left(16), QString::number(kNumbers) + " record(s)  ");
  for (int want : {2000, kNumbers}) {
    grid->scrollToBottom();
    ASSERT_TRUE(WaitFor([&] { return model->rowCount() >= want; }, 20000)) << model->rowCount();
  }
  EXPECT_TRUE(WaitFor([&] { return model->Ended(); }, 5000));
  EXPECT_EQ(model->Text(kNumbers - 1, 0), QString::number(kNumbers));
  EXPECT_EQ(model->Text(0, 1), "row 1");
}

// A column copy gives the title and each row, every line ending in CR LF. A row copy gives its
// values joined by tabs with no line end. A cell copy gives the value alone. Select all gives the
// titles and every row.
TEST_F(QueryWindowTest, CopyFollowsTheSelectionMode) {
  TSqlForm form(factory_);
  RunAndWait(form, "select N, T from Numbers where N <= 3 order by N");
  TPanDBGrid* grid = form.Grid(0);
  struct Case {
    std::function<void()> select;
    const char* expected;
  } cases[] = {
      {[grid] { grid->SelectColumn(1); }, "T\r\nrow 1\r\nrow 2\r\nrow 3\r\n"},
      {[grid] { grid->SelectRow(1); }, "2\trow 2"},
      {[grid] { grid->SelectCell(2, 0); }, "3"},
      {[grid] { grid->SelectAll(); }, "N\tT\r\n1\trow 1\r\n2\trow 2\r\n3\trow 3\r\n"},
  };
  for (const Case& c : cases) {
    c.select();
    form.CopyFromGrid(grid);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), c.expected);
  }

  // Nothing to copy from an empty result: the clipboard keeps its text.
  RunAndWait(form, "select N from Numbers where N < 0");
  QApplication::clipboard()->setText("kept");
  form.Grid(0)->SelectAll();
  form.CopyFromGrid(form.Grid(0));
  EXPECT_EQ(QApplication::clipboard()->text(), "kept");

  // A whole column is every row of the result, also those still on the server.
  form.PrefetchRows = 100;
  RunAndWait(form, "select N from Numbers order by N");
  ASSERT_EQ(form.Grid(0)->ResultModel()->rowCount(), 100);
  form.Grid(0)->SelectColumn(0);
  form.CopyFromGrid(form.Grid(0));
  const QStringList lines = QApplication::clipboard()->text().split("\r\n");
  // 1 title, 2500 rows and 1 empty piece make 2502 lines; lines[2500] is the last row, 2500.
  ASSERT_EQ(lines.size(), kNumbers + 2);  // title, rows, and the empty piece after the last CR LF
  EXPECT_EQ(lines[kNumbers], QString::number(kNumbers));
}

// SaveFile writes UTF-8, so ë becomes the bytes C3 AB, and keeps the editor's CR LF. It puts the
// path first in the recent list. The form lives in its own block, so it is destroyed before the
// file is read.
TEST_F(QueryWindowTest, SqlFilesSaveLoadAndJoinTheRecentList) {
  TempDir dir;
  const std::string path = (dir.Path() / "report.sql").string();
  {
    TSqlForm form(factory_);
    form.Editor()->setText("select 1\r\nselect 'zoë'\r\n");
    form.SaveFile(path);
  }
  QFile saved(QString::fromStdString(path));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), QByteArray("select 1\r\nselect 'zo\xc3\xab'\r\n"));
  ASSERT_FALSE(TSqlMruList::Files().empty());
  EXPECT_EQ(TSqlMruList::Files().front(), path);

  {
    // A file with LF line ends only, written outside the form.
    std::ofstream other((dir.Path() / "unix.sql").string());
    other << "select 1\nselect 2\n";
  }
  TSqlForm form(factory_);
  form.LoadFile((dir.Path() / "unix.sql").string());
  // The editor keeps Windows line ends, whatever the file had.
  EXPECT_EQ(form.Editor()->text(), "select 1\r\nselect 2\r\n");
  EXPECT_EQ(TSqlMruList::Files().front(), (dir.Path() / "unix.sql").string());
  // Loading a file puts it first in the recent list and moves the saved one to second place.
  EXPECT_EQ(TSqlMruList::Files()[1], path);
}

// Cancelling needs a server that is slow to answer: every packet waits.
TEST_F(QueryWindowTest, CancelStopsASlowQueryAndTheWindowStaysResponsive) {
  // This server waits before every packet it sends; it gets its own copy of Numbers.
  SampleServer slow;
  FillNumbers(slow);
  slow.Start({"--delay-per-packet", "200"});
  // The factory is logged off the suite's server first, so it can log on to the slow one.
  factory_.GetLogon().Logoff();
  LogOn(slow);
  TSqlForm form(factory_);
  // Billions of row combinations: the statement would run for hours.
  form.Editor()->setText("select count(*) as C from Numbers a, Numbers b, Numbers c where a.N + b.N + c.N = 7");
  QSignalSpy settled(&form, &TSqlForm::RunSettled);
  form.Run();
  // Run returns while the statement is still running, so the run goes on without blocking the
  // caller.
  ASSERT_TRUE(form.Running());
  // The window's own events go on while the statement runs.
  int ticks = 0;
  // A 50 ms timer over 1.5 seconds could tick about 30 times; at least 10 ticks show the event
  // loop kept running.
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(50);
  QTest::qWait(1500);
  EXPECT_GE(ticks, 10);
  EXPECT_TRUE(form.Running());
  EXPECT_TRUE(form.Command("Stop")->isEnabled());
  // Stop is enabled during the run. After it, the run settles with "Cancelled by the user." and a
  // new query works.
  form.Command("Stop")->trigger();
  ASSERT_TRUE(WaitFor([&] { return settled.count() > 0; }, 20000)) << "cancel did not end the run";
  EXPECT_TRUE(Memo(form).contains("Cancelled by the user.")) << Memo(form).toStdString();
  EXPECT_FALSE(form.Running());

  RunAndWait(form, "select 42 as Answer");
  ASSERT_EQ(form.ResultCount(), 1) << Memo(form).toStdString();
  EXPECT_EQ(form.Grid(0)->ResultModel()->Text(0, 0), "42");
}

// Scrolling through a million rows: the rows go to the result's spill file,
// so the process grows by far less than the rows would take in memory.
TEST_F(QueryWindowTest, ScrollingAMillionRowsKeepsMemoryFlat) {
  // Baseline memory is taken once, the first time 100000 rows are loaded, and the peak over all
  // later loads is compared with it. With FetchRows at 25000, the loop needs about 40 scrolls to
  // reach one million rows. The growth must stay under 40 MiB (40 << 20 = 41,943,040 bytes).
  constexpr int kRows = 1000000;
  SampleServer big;
  big.ExecSqlite("Shop", "dbo",
                 "CREATE TABLE Big(N int, T nvarchar(60));"
                 "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " +
                     std::to_string(kRows) +
                     ") INSERT INTO Big SELECT x, 'a line of text that takes some room, number ' || x FROM c;");
  big.Start();
  factory_.GetLogon().Logoff();
  LogOn(big);
  TSqlForm form(factory_);
  form.PrefetchRows = 1000;
  form.FetchRows = 25000;
  form.resize(800, 600);
  form.show();
  RunAndWait(form, "select N, T from Big");
  TPanDBGrid* grid = form.Grid(0);
  TResultModel* model = grid->ResultModel();
  long long before = 0;
  long long peak = 0;
  while (!model->Ended()) {
    const int had = model->rowCount();
    grid->scrollToBottom();
    // Each round waits up to 60 seconds for more rows or for the end of the result.
    ASSERT_TRUE(WaitFor([&] { return model->rowCount() > had || model->Ended(); }, 60000)) << had;
    // The before == 0 guard keeps the first reading at 100k rows as the baseline.
    if (before == 0 && model->rowCount() >= 100000) before = ResidentBytes();
    peak = std::max(peak, ResidentBytes());
  }
  ASSERT_EQ(model->rowCount(), kRows);
  EXPECT_EQ(model->Text(kRows - 1, 0), QString::number(kRows));
  EXPECT_EQ(model->Text(0, 1), "a line of text that takes some room, number 1");
  const long long growth = peak - before;
  // Prints the figures in KiB.
  std::printf("resident at 100k rows %lld KiB, peak %lld KiB, growth %lld KiB over 900k rows\n", before / 1024,
              peak / 1024, growth / 1024);
  // The rows themselves are about 100 MB of text as Qt strings; the grid's
  // own bookkeeping (a header section per row) is about 8 MB.
  EXPECT_LT(growth, 40LL << 20);
}

}  // namespace
}  // namespace rowspill::test
