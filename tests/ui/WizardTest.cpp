// The export wizards end to end against the sample server: each kind picks
// its source, maps columns, runs and saves its session; the saved session
// then runs headless and must give the same files byte for byte. Also the
// page rules (checks and their messages), Stop on a slow server, closing
// while a run executes, and an existing log file surviving a new wizard.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QTimer>

#include <filesystem>
#include <functional>

#include "UiTestSupport.h"
#include "WizardTestSupport.h"
#include "base/FileIO.h"
#include "model/ConvertTypeOptions.h"
#include "model/ItemSets.h"
#include "model/SessionFiles.h"
#include "model/DestOptions.h"
#include "services/Paths.h"
#include "services/SettingsStore.h"
#include "source/DBLogon.h"
#include "source/DBObjectFactory.h"
#include "source/QuerySourceOptions.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "ui/FileNameEdit.h"
#include "ui/UiTools.h"
#include "writers/FileDestOptions.h"
#include "writers/FileNames.h"
#include "ui/query/ResultGrid.h"
#include "ui/wizard/ConvertWizard.h"
#include "ui/wizard/ItemDataDlg.h"

namespace rowspill::test {
namespace {

namespace fs = std::filesystem;

// Looks a widget up by object name under a page. A missing one records a non-fatal failure that
// names both the widget and the page, and returns null. Only Click checks for null; the other
// callers dereference the result.
template <typename T>
T* Child(QWidget* page, const char* name) {
  T* w = page->findChild<T*>(name);
  EXPECT_NE(w, nullptr) << name << " on " << page->objectName().toStdString();
  return w;
}

// Clicks, then waits for what the click reads in the background.
void Click(QWidget* page, const char* name) {
  // The click comes first, and then the wait on the page, because clicks such as Next or Show Data
  // start a read that holds the page busy. Without the wait, the next check would see the old page
  // state.
  if (auto* b = Child<QPushButton>(page, name)) b->click();
  EXPECT_TRUE(WaitWhilePageBusy(page));
}

// Gives the first row whose cell in the given column has exactly this text, or -1. Cells with no
// item are skipped rather than dereferenced. For example, RowOf(grid, 1, "Notes") gives the row
// whose source-name column reads "Notes".
int RowOf(QTableWidget* grid, int column, const QString& text) {
  for (int r = 0; r < grid->rowCount(); ++r)
    if (grid->item(r, column) && grid->item(r, column)->text() == text) return r;
  return -1;
}

void SetChecked(QTableWidget* grid, int row, int column, bool on) {
  // Precondition: the cell already holds an item, since the grids built by the wizard carry a
  // checkable item in column 0.
  grid->item(row, column)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Fixture shared by the wizard tests. dir_, answers_, messages_ and the helpers used below (Make,
// Drive, LogOn, RunHeadless) come from WizardFixture.
class WizardTest : public WizardFixture {
 protected:
  // The headless run moved the wizard's output to ".bak": both must match.
  void ExpectSameAsHeadless(const std::string& file) {
    // The ".bak" copy must exist before any comparison. If it is missing, the headless log is
    // printed to show why the headless run did not produce it.
    ASSERT_TRUE(fs::exists(file + ".bak")) << file << "\n" << ReadFileBytes(dir_.File("headless.log"));
    std::string wizard = ReadFileBytes(file + ".bak");
    // An empty wizard file would make two empty outputs compare equal, so emptiness is rejected
    // first.
    EXPECT_FALSE(wizard.empty()) << file;
    // The file without a suffix is the headless output and ".bak" is the wizard's. For example,
    // customers.csv is compared byte for byte with customers.csv.bak.
    EXPECT_EQ(ReadFileBytes(file), wizard) << file << "\n" << ReadFileBytes(dir_.File("headless.log"));
  }
};

// ---- every kind, end to end ----

struct KindCase {
  // Used as the test-name suffix and as the name of the saved session file.
  const char* name;
  // Convert type and destination type passed to Make, for example "TableToSelectFile" with "Csv".
  const char* convertType;
  const char* destType;
  // Fills in the source page. It must leave the page ready for Next.
  std::function<void(TConvertWizard&)> pickSource;
  // Sets the target file or folder on the destination page. It receives the test folder path.
  std::function<void(TConvertWizard&, const std::string& dir)> setTarget;
  std::vector<std::string> outputs;  // relative to the test folder
  // Checks the content of the wizard's own output files, before the headless run writes over them.
  std::function<void(const std::string& dir)> checkOutput;
  // Defaults to doing nothing, so kinds with no session expectations can leave it out of the
  // initializer.
  std::function<void(const std::string& sessionText)> checkSession = [](const std::string&) {};
};

void PickTable(TConvertWizard& w, const char* table) {
  // The table list is on the first page for every table kind.
  auto* list = Child<QComboBox>(w.Pages()[0], "cbbSourceTable");
  // findText returns -1 for an unknown table, which clears the selection. The next assertion
  // catches that.
  list->setCurrentIndex(list->findText(table));
  ASSERT_GE(list->currentIndex(), 0) << table;
  // Selecting a table starts a background read of its sample rows, so the helper waits for it
  // before returning. A failed ASSERT here ends only this helper, not the calling test.
  ASSERT_TRUE(WaitWhilePageBusy(list));
}

void PickItems(TConvertWizard& w, const QStringList& tables) {
  QWidget* page = w.Pages()[0];
  // Clears every check first, so that only the listed tables end up selected whatever the page had
  // preselected.
  Click(page, "btnSelectNone");
  auto* grid = Child<QTableWidget>(page, "grdTableList");
  for (const QString& t : tables) {
    // Column 1 holds the item name and column 0 its check box.
    int r = RowOf(grid, 1, t);
    ASSERT_GE(r, 0) << t.toStdString();
    SetChecked(grid, r, 0, true);
  }
}

void SetFile(TConvertWizard& w, const std::string& file) {
  // Sets the name through the file-name edit rather than its inner line edit, so the page reacts
  // as it would to a typed name.
  Child<TFileNameEdit>(w.DestPage(), "edtDataFile")->SetText(QString::fromStdString(file));
}

std::vector<KindCase> Kinds() {
  // One case per wizard shape: a single table, a query, a set of tables into one file, and a set
  // of tables into one file each.
  return {
      {"TableToCsv", "TableToSelectFile", "Csv",
       [](TConvertWizard& w) {
         PickTable(w, "Customers");
         auto* sample = Child<QTableWidget>(w.Pages()[0], "grdData");
         // Row 0 of the sample grid carries the column names, and data starts at row 1.
         EXPECT_EQ(sample->item(0, 2)->text(), "Name");
         EXPECT_EQ(sample->item(1, 0)->text(), "1");
       },
       [](TConvertWizard& w, const std::string& dir) {
         SetFile(w, dir + "/customers.csv");
         // The header flag is what the session check below expects to find stored as
         // DestHeader=-1.
         Child<QCheckBox>(w.DestPage(), "chkHeader")->setChecked(true);
         // In grdFields, column 0 is the include check, column 1 the source name and column 2 the
         // target name.
         auto* grid = Child<QTableWidget>(w.DestPage(), "grdFields");
         // Rename one column, leave one out.
         grid->item(RowOf(grid, 1, "Name"), 2)->setText("CustomerName");
         // Unchecking the Notes row leaves that column out of the export.
         SetChecked(grid, RowOf(grid, 1, "Notes"), 0, false);
       },
       {"customers.csv"},
       [](const std::string& dir) {
         // The header is taken up to the first CRLF, so the expected line holds only the header.
         std::string text = ReadFileBytes(dir + "/customers.csv");
         // The header names the source columns; the left-out one is gone.
         EXPECT_EQ(text.substr(0, text.find("\r\n")),
                   "'CustomerID','Name','City','Country','Email','IsActive','CreditLimit','Joined'");
         // A name with a non-ASCII letter and an embedded single quote has to come through in the
         // file.
         EXPECT_NE(text.find("Zoë O'Connor"), std::string::npos);
       },
       [](const std::string& session) {
         // The renamed target column is stored in the session, followed by "##".
         EXPECT_NE(session.find("CustomerName##"), std::string::npos) << session;
         EXPECT_NE(session.find("DestHeader=-1"), std::string::npos) << session;
         // The column list is matched together with its CRLF, so that a longer list sharing this
         // prefix does not pass.
         EXPECT_NE(session.find("Columns=1|2|3|4|5|6|7|8\r\n"), std::string::npos) << session;
       }},
      {"QueryToTxt", "QueryToSelectFile", "Txt",
       [](TConvertWizard& w) {
         // Query kinds take their source from the SQL text instead of a table list.
         QWidget* page = w.Pages()[0];
         Child<QPlainTextEdit>(page, "edtSql")->setPlainText(
             "select CustomerID, City from dbo.Customers\nwhere CustomerID < 4");
         // Show Data reads the sample. Three rows match CustomerID < 4, and together with the name
         // row that gives 4 sample rows.
         Click(page, "btnGetFields");
         EXPECT_EQ(Child<QTableWidget>(page, "grdData")->rowCount(), 4);
       },
       [](TConvertWizard& w, const std::string& dir) { SetFile(w, dir + "/query.txt"); },
       {"query.txt"},
       [](const std::string& dir) {
         // The whole file is compared: three rows with "|" between the quoted fields, CRLF endings
         // and non-ASCII city names kept.
         EXPECT_EQ(ReadFileBytes(dir + "/query.txt"), "'1'|'München'\r\n'2'|'Paris'\r\n'3'|'Göteborg'\r\n");
       }},
      {"SimilarTablesToCsv", "TableSetToSelectFile", "Csv",
       [](TConvertWizard& w) { PickItems(w, {"Sales2023", "Sales2024"}); },
       [](TConvertWizard& w, const std::string& dir) { SetFile(w, dir + "/sales.csv"); },
       {"sales.csv"},
       [](const std::string& dir) {
         std::string text = ReadFileBytes(dir + "/sales.csv");
         // Only the first 200 bytes are printed on failure, to keep the message short.
         EXPECT_NE(text.find("'2023-"), std::string::npos) << text.substr(0, 200);
         EXPECT_NE(text.find("'2024-"), std::string::npos) << text.substr(0, 200);
       }},
      {"AllTablesToTsv", "TableSetToSelectFileSet", "TsvSet",
       [](TConvertWizard& w) { PickItems(w, {"Customers", "Products"}); },
       [](TConvertWizard& w, const std::string& dir) {
         // Set kinds write one file per item, so they take a folder rather than a file name.
         Child<TFileNameEdit>(w.DestPage(), "edtDataFolder")->SetText(QString::fromStdString(dir));
       },
       {"Customers.tsv", "Products.tsv"},
       [](const std::string& dir) {
         // The value is followed by a tab, which shows the TSV delimiter was applied.
         EXPECT_NE(ReadFileBytes(dir + "/Customers.tsv").find("'Contoso Ltd.'\t"), std::string::npos);
       }},
  };
}

// Runs the end-to-end test once for each entry returned by Kinds().
class WizardKinds : public WizardTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(WizardKinds, RunsFromTheWizardAndAgainHeadlessWithTheSameOutput) {
  // Each run gets its own demo server and logon, so the cases do not share any server state.
  const KindCase& k = GetParam();
  DemoServer server;
  LogOn(server.Port());
  auto wizard = Make(k.convertType, k.destType);
  // The save dialog gives the kind's own extension.
  answers_.SaveAs = dir_.File(k.name);
  // Set inside the driven lambda and checked again afterwards, because a failed ASSERT there
  // leaves only the lambda, not the test.
  bool ran = false;
  Drive(*wizard, [&] {
    k.pickSource(*wizard);
    // The source page's Next must show the destination page. If it does not, the last message
    // shown explains why.
    Click(wizard->Pages()[0], "btnNext");
    ASSERT_TRUE(wizard->DestPage()->isVisible()) << messages_.Last();
    k.setTarget(*wizard, dir_.Path().string());
    Click(wizard->DestPage(), "btnNext");
    // Only the shapes with five pages have the item map between target and summary.
    if (wizard->Pages().size() == 5) {  // the item map
      auto* items = Child<QTableWidget>(wizard->Pages()[2], "grdTables");
      // Both set kinds pick two tables, hence two rows in the map.
      EXPECT_EQ(items->rowCount(), 2);
      Click(wizard->Pages()[2], "btnNext");
    }
    ASSERT_TRUE(wizard->SummaryPage()->isVisible()) << messages_.Last();
    // RunToEnd reports whether the run finished. The session is only saved after a successful run.
    ran = RunToEnd(*wizard);
    ASSERT_TRUE(ran);
    // Saving uses answers_.SaveAs as the file name the dialog returns.
    Click(wizard->RunPage(), "btnSaveSession");
    // Closing after the save is what makes Closed() true below.
    Click(wizard->RunPage(), "btnClose");
  });
  ASSERT_TRUE(ran);
  EXPECT_TRUE(wizard->Closed());
  // All expected outputs must exist before their content is checked.
  for (const std::string& out : k.outputs) ASSERT_TRUE(fs::exists(dir_.File(out))) << out;
  k.checkOutput(dir_.Path().string());
  // The session path is read after the save, so it is the file that was actually written.
  const std::string session = wizard->Session().FileName;
  ASSERT_TRUE(fs::exists(session)) << session;
  k.checkSession(ReadFileBytes(session));

  // Exit code 0 from the headless run of the saved session is required before any output is
  // compared.
  ASSERT_EQ(RunHeadless(session, server.Port()), 0);
  // Each output the wizard made must match what the headless run made from the session alone.
  for (const std::string& out : k.outputs) ExpectSameAsHeadless(dir_.File(out));
}

// The name generator turns each case into its own test name, for example
// Kinds/WizardKinds.RunsFromTheWizardAndAgainHeadlessWithTheSameOutput/TableToCsv.
INSTANTIATE_TEST_SUITE_P(Kinds, WizardKinds, ::testing::ValuesIn(Kinds()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- pages and navigation ----

// The query window's text starts a query export: the wizard opens on it and
// its session exports exactly that text.
TEST_F(WizardTest, QueryExportStartsWithTheQueryWindowsText) {
  DemoServer server;
  LogOn(server.Port());
  auto options = TConvertTypeOptions::FromConvertType("QueryToSelectFile");
  options->DestType = "Csv";
  // The text deliberately uses CRLF line breaks.
  const std::string sql = "select CustomerID, City from dbo.Customers\r\nwhere CustomerID < 3";
  auto wizard = NewQueryExportWizard(std::move(options), sql);
  Drive(*wizard, [&] {
    QWidget* page = wizard->Pages()[0];
    // The editor gives the text back with a bare newline, so this check uses "\n".
    EXPECT_EQ(Child<QPlainTextEdit>(page, "edtSql")->toPlainText().toStdString(),
              "select CustomerID, City from dbo.Customers\nwhere CustomerID < 3");
    Click(page, "btnNext");
    ASSERT_TRUE(wizard->DestPage()->isVisible()) << messages_.Last();
    // A query source must carry query options. A null cast means the session holds some other
    // source type.
    auto* query = dynamic_cast<TQuerySourceOptions*>(wizard->Session().SourceSet().SourceOptions());
    ASSERT_NE(query, nullptr);
    // The session keeps the text exactly as passed in, CRLF included, not the editor's normalized
    // copy.
    EXPECT_EQ(query->QueryOptions().Sql, sql);
  });
}

TEST_F(WizardTest, StepsCaptionsAndNavigationFollowTheShape) {
  DemoServer server;
  LogOn(server.Port());
  auto table = Make("TableToSelectFile", "Csv");
  // The single-table shape has four pages: source, target, summary and run.
  ASSERT_EQ(table->Pages().size(), 4u);
  QWidget* first = table->Pages()[0];
  EXPECT_EQ(first->windowTitle(), "Source");
  using Steps = std::vector<std::pair<std::string, std::string>>;
  // Every page carries the full step list as caption pairs, and each page marks its own step.
  EXPECT_EQ(table->Pages()[0]->Steps(), (Steps{{"Source", "Open Source"},
                                               {"Target", "Set Target"},
                                               {"Summary", "Summary"},
                                               {"Convert", "Convert Data"}}));
  // Steps are counted from 0, so the summary page at index 2 selects step 2.
  EXPECT_EQ(table->Pages()[2]->SelectedStep(), 2);
  // The first page has nothing to go back to, so its Back button is hidden.
  EXPECT_TRUE(table->Pages()[0]->BackButton()->isHidden());
  EXPECT_EQ(table->RunPage()->CloseButton()->toolTip(), "Close wizard and see import results");
  // Stop and View stay disabled until a run has started or produced output.
  EXPECT_FALSE(table->RunPage()->StopButton()->isEnabled());
  EXPECT_FALSE(table->RunPage()->ViewButton()->isEnabled());

  // The set-to-file-set shape adds the Map page, giving five pages.
  auto all = Make("TableSetToSelectFileSet", "CsvSet");
  QStringList captions;
  for (TWizardDlg* p : all->Pages()) captions << p->windowTitle();
  EXPECT_EQ(captions, (QStringList{"Open Source", "Target", "Map", "Summary", "Convert"}));
  EXPECT_EQ(all->RunPage()->ViewButton()->text(), "View Last");
  EXPECT_EQ(all->RunPage()->objectName(), "TOutputAllDlg");
  EXPECT_EQ(all->DestPage()->objectName(), "TSaveTxtSetDlg");

  // Nothing chosen: each page keeps the user with its message.
  Drive(*table, [&] {
    // With no table picked, Next keeps the user on the source page and shows the message below.
    Click(table->Pages()[0], "btnNext");
    EXPECT_EQ(messages_.Last(), "choice or input table name");
    EXPECT_TRUE(table->Pages()[0]->isVisible());
    PickTable(*table, "Orders");
    Click(table->Pages()[0], "btnNext");
    ASSERT_TRUE(table->DestPage()->isVisible());
    // The file proposal follows the table.
    EXPECT_EQ(Child<TFileNameEdit>(table->DestPage(), "edtDataFile")->Text().toStdString(),
              GetDocumentsFolder() + "orders.csv");
    SetFile(*table, "");
    Click(table->DestPage(), "btnNext");
    EXPECT_EQ(messages_.Last(), "Please input data file name.");
    SetFile(*table, dir_.File("orders.csv"));
    // Select None leaves no field checked, which gives the "please select table fields." refusal.
    Click(table->DestPage(), "btnSelectNone");
    Click(table->DestPage(), "btnNext");
    EXPECT_EQ(messages_.Last(), "please select table fields.");
    // Rows 2 and 5 both named ID: the later one is reported first.
    auto* grid = Child<QTableWidget>(table->DestPage(), "grdFields");
    // At least five field rows are needed before rows 1 and 4 are renamed.
    ASSERT_GE(grid->rowCount(), 5);
    Click(table->DestPage(), "btnSelectAll");
    // Grid rows 1 and 4 are fields #2 and #5 in the message, which counts from 1.
    grid->item(1, 2)->setText("ID");
    grid->item(4, 2)->setText("ID");
    Click(table->DestPage(), "btnNext");
    EXPECT_EQ(messages_.Last(), "field #5 should not same as field #2 please change it.");
    // The grid is moved to the reported duplicate, that is, grid row 4.
    EXPECT_EQ(grid->currentRow(), 4);
    // With a unique name the duplicate check passes and Next reaches the summary.
    grid->item(4, 2)->setText("ID5");
    Click(table->DestPage(), "btnNext");
    ASSERT_TRUE(table->SummaryPage()->isVisible());
    auto* summary = Child<QPlainTextEdit>(table->SummaryPage(), "memSummary");
    // The summary text opens with the source description and then contains the target one.
    EXPECT_TRUE(summary->toPlainText().startsWith("From : ")) << summary->toPlainText().toStdString();
    EXPECT_NE(summary->toPlainText().indexOf("To : "), -1);
    // "Back" twice returns to the source page.
    Click(table->SummaryPage(), "btnBack");
    Click(table->DestPage(), "btnBack");
    EXPECT_TRUE(table->Pages()[0]->isVisible());
    // "Cancel" closes the whole wizard without asking to save.
    Click(table->Pages()[0], "btnCancel");
    EXPECT_TRUE(table->Closed());
  });
  EXPECT_TRUE(table->Closed());
  // After Cancel, none of the pages may stay on screen.
  for (TWizardDlg* p : table->Pages()) EXPECT_FALSE(p->isVisible());
}

TEST_F(WizardTest, ColumnMapTakesItsNamesAndNumericMarksFromTheSample) {
  DemoServer server;
  LogOn(server.Port());
  auto wizard = Make("QueryToSelectFile", "Csv");
  Drive(*wizard, [&] {
    QWidget* page = wizard->Pages()[0];
    Click(page, "btnNext");
    // Next with an empty query is refused with its own message.
    EXPECT_EQ(messages_.Last(), "Please input query.");
    // Never shown with "Show Data": "Next" reads it anyway.
    Child<QPlainTextEdit>(page, "edtSql")->setPlainText(
        "select CreditLimit as [Sales.Amount:2019], Name, Joined from dbo.Customers");
    Click(page, "btnNext");
    ASSERT_TRUE(wizard->DestPage()->isVisible()) << messages_.Last();
    auto* grid = Child<QTableWidget>(wizard->DestPage(), "grdFields");
    ASSERT_EQ(grid->rowCount(), 3);
    // Column 1 keeps the source name as the query returned it.
    EXPECT_EQ(grid->item(0, 1)->text(), "Sales.Amount:2019");
    // The target name has each "." and ":" replaced by "_", so Sales.Amount:2019 becomes
    // Sales_Amount_2019.
    EXPECT_EQ(grid->item(0, 2)->text(), "Sales_Amount_2019");
    EXPECT_EQ(grid->item(0, 4)->text(), "NULL");
    // Column 5 is checked for the numeric CreditLimit and unchecked for the text Name column.
    EXPECT_EQ(grid->item(0, 5)->checkState(), Qt::Checked);
    EXPECT_EQ(grid->item(1, 5)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(grid->item(2, 3)->text().isEmpty()) << "a date column gets a detected format";
  });
}

TEST_F(WizardTest, RowsAllStoresNoCountButKeepsTheSkipCount) {
  DemoServer server;
  LogOn(server.Port());
  auto wizard = Make("TableToSelectFile", "Csv");
  // The summary page is used here without Drive. Only the widgets and the session are examined.
  QWidget* summary = wizard->SummaryPage();
  auto* rows = Child<QComboBox>(summary, "cbbConvertRows");
  auto* count = Child<QSpinBox>(summary, "edtConvertRows");
  auto* skip = Child<QSpinBox>(summary, "edtSkipRows");
  EXPECT_EQ(rows->currentText(), "All");
  EXPECT_TRUE(count->isHidden());
  // Choosing "Part" shows the row count field.
  rows->setCurrentText("Part");
  EXPECT_FALSE(count->isHidden());
  count->setValue(7);
  skip->setValue(3);
  // Back to "All" while the count still holds 7, to prove that the count is dropped but the skip
  // value is kept.
  rows->setCurrentText("All");
  EXPECT_TRUE(count->isHidden());
  // Writing the page into the session is what the session checks below read.
  wizard->Configuration().RowsSelect->SaveSessionOptions();
  EXPECT_EQ(wizard->Session().RowsSelect().LoadRowsType, "All");
  EXPECT_EQ(wizard->Session().RowsSelect().LoadRows, 0);
  EXPECT_EQ(wizard->Session().RowsSelect().SkipRows, 3);
}

TEST_F(WizardTest, TextViewsStartWithTheRememberedDelimiterAndQuote) {
  DemoServer server;
  LogOn(server.Port());
  {
    auto csv = Make("TableToSelectFile", "Csv");
    EXPECT_EQ(Child<QComboBox>(csv->DestPage(), "cbbDelimiter")->currentText(), ",");
    EXPECT_EQ(Child<QComboBox>(csv->DestPage(), "cbbQuotedBy")->currentText(), "'");
    Child<QComboBox>(csv->DestPage(), "cbbDelimiter")->setCurrentText("#");
    Child<QComboBox>(csv->DestPage(), "cbbQuotedBy")->setCurrentText("\"");
    // An empty drive takes the changed wizard through a full show and close.
    Drive(*csv, [] {});
  }
  // Every type takes the quote; only Txt takes the delimiter.
  auto txt = Make("TableToSelectFile", "Txt");
  EXPECT_EQ(Child<QComboBox>(txt->DestPage(), "cbbDelimiter")->currentText(), "#");
  EXPECT_EQ(Child<QComboBox>(txt->DestPage(), "cbbQuotedBy")->currentText(), "\"");
  auto tsv = Make("TableToSelectFile", "Tsv");
  // Tsv keeps TAB but takes the remembered double quote.
  EXPECT_EQ(Child<QComboBox>(tsv->DestPage(), "cbbDelimiter")->currentText(), "TAB");
  EXPECT_EQ(Child<QComboBox>(tsv->DestPage(), "cbbQuotedBy")->currentText(), "\"");
  // With no table picked, the file proposal falls back to "query" with the type's extension.
  EXPECT_EQ(Child<TFileNameEdit>(tsv->DestPage(), "edtDataFile")->Text().toStdString(),
            GetDocumentsFolder() + "query.tsv");
}

// ---- log file ----

TEST_F(WizardTest, AnExistingLogFileIsKeptAndAnUnwritableOneIsRefused) {
  DemoServer server;
  LogOn(server.Port());
  const std::string log = TConvertMiscController::DefaultLogFile();
  // A log from an earlier run is written first, to show that making a wizard does not empty it.
  WriteFileBytes(log, "earlier run\r\n");
  auto wizard = Make("TableToSelectFile", "Csv");
  auto* edit = Child<TFileNameEdit>(wizard->SummaryPage(), "edtLogFile");
  EXPECT_EQ(edit->Text().toStdString(), log);
  // The log name can be changed only through the edit's own control, not by typing.
  EXPECT_TRUE(edit->Edit()->isReadOnly());
  EXPECT_EQ(ReadFileBytes(log), "earlier run\r\n");
  // Removed so the default log does not carry over into other tests.
  fs::remove(log);

  // A new name is created with one empty line.
  edit->SetText(QString::fromStdString(dir_.File("new.log")));
  // Choosing a new name creates that file at once, with a single CRLF.
  EXPECT_EQ(ReadFileBytes(dir_.File("new.log")), "\r\n");
  const std::string bad = dir_.File("no/such/folder/x.log");
  edit->SetText(QString::fromStdString(bad));
  // A path in a folder that does not exist gives the system error text inside the message.
  EXPECT_EQ(messages_.Last(), "Can not create log file \"" + bad +
                                  "\": No such file or directory, please select another file.");
  // The refused name is cleared rather than kept.
  EXPECT_TRUE(edit->Text().isEmpty());
}

// ---- opening a saved session ----

TEST_F(WizardTest, OpeningASessionWithAMissingTableSaysSoAndAsksAgain) {
  DemoServer server;
  LogOn(server.Port());
  const std::string file = dir_.File("gone.uld");
  // A hand-written session that names a table the server does not have.
  WriteFileBytes(file, "[Unload]\r\nConvertType=TableToSelectFile\r\nSourceType=Table\r\nDestType=Csv\r\n"
                       "SourceSchema=dbo\r\nSourceTable=Vanished\r\nDestFile=" + dir_.File("v.csv") + "\r\n");
  auto wizard = Make("TableToSelectFile", "Csv");
  // Recorded inside the drive and checked outside, after the wizard has gone.
  bool summaryShown = false;
  Drive(
      *wizard,
      [&] {
        // Opening a session shows the summary page first, even though its table is missing.
        summaryShown = wizard->SummaryPage()->isVisible();
        // The missing table leaves the table list with nothing selected.
        EXPECT_EQ(Child<QComboBox>(wizard->Pages()[0], "cbbSourceTable")->currentIndex(), -1);
        wizard->ShowPage(wizard->Pages()[0], wizard->SummaryPage());
        Click(wizard->Pages()[0], "btnNext");
        // Back on the source page, Next refuses because no table is chosen.
        EXPECT_EQ(messages_.Last(), "choice or input table name");
      },
      file);
  EXPECT_TRUE(summaryShown);
  // The whole message list is searched, because the later Next adds another message after the "not
  // exists" one.
  EXPECT_NE(std::find(messages_.Texts.begin(), messages_.Texts.end(), "Source DB Table: \"Vanished\" not exists."),
            messages_.Texts.end());
}

// ---- stopping and closing on a slow server ----

class SlowServerTest : public WizardTest {
 protected:
  SlowServerTest() {
    // The login the fixture's LogOn presumably uses against this server.
    server_.AddLogin("demo", "demo");
    // The recursive CTE fills Big with IDs 1 to 20000, each with a wide payload, so that a full
    // read takes long enough to interrupt.
    server_.ExecSqlite("Demo", "dbo",
                       "CREATE TABLE Big(ID int, Payload nvarchar(200));"
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)"
                       " INSERT INTO Big SELECT i, printf('%0150d', i) FROM n;");
    // The per-packet delay slows down every read from this server.
    server_.Start({"--delay-per-packet", "150"});
  }
  // A run of the big table under way.
  void StartBigRun(TConvertWizard& w) {
    // The Big table is picked, its sample waited for, and then Next on each page up to the run.
    PickTable(w, "Big");
    Click(w.Pages()[0], "btnNext");
    SetFile(w, dir_.File("big.csv"));
    Click(w.DestPage(), "btnNext");
    // Next on the summary page starts the export.
    Click(w.SummaryPage(), "btnNext");
    ASSERT_TRUE(w.Running());
    // Rows are arriving (the bar moves) and the run is still far from done.
    auto* bar = Child<QProgressBar>(w.RunPage(), "pbConvert");
    // Waits up to 30000 ms for the first progress, or stops early if the run ends sooner.
    ASSERT_TRUE(WaitFor([&] { return bar->value() > 0 || !w.Running(); }, 30000));
    // A run that ended already would defeat the Stop and close tests, so its output log is
    // printed.
    ASSERT_TRUE(w.Running()) << Child<QPlainTextEdit>(w.RunPage(), "memOutput")->toPlainText().toStdString();
  }
  // Started in the constructor, so every test in this fixture finds Big on a slow server.
  SampleServer server_;
};

TEST_F(SlowServerTest, StopEndsTheRunWithinASecond) {
  // Each SlowServerTest logs on to the fixture's own server.
  LogOn(server_.Port());
  auto wizard = Make("TableToSelectFile", "Csv");
  Drive(*wizard, [&] {
    StartBigRun(*wizard);
    // The window keeps answering while the export runs.
    EXPECT_TRUE(wizard->RunPage()->StopButton()->isEnabled());
    // Close stays disabled while the run is going.
    EXPECT_FALSE(wizard->RunPage()->CloseButton()->isEnabled());
    // Timing starts before the click, so the second allowed for stopping includes the click
    // itself.
    QElapsedTimer clock;
    clock.start();
    Click(wizard->RunPage(), "btnStop");
    // Close becomes usable as soon as Stop is clicked, before the run has actually ended.
    EXPECT_TRUE(wizard->RunPage()->CloseButton()->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return !wizard->Running(); }, 5000));
    // The run has to end within 1000 ms of the click.
    EXPECT_LT(clock.elapsed(), 1000);
    // While stopping, the application display name is changed, and it is checked here.
    EXPECT_EQ(QApplication::applicationDisplayName(), "RowspillConvert Stop");
    EXPECT_NE(Child<QPlainTextEdit>(wizard->RunPage(), "memOutput")->toPlainText().indexOf("Stopped"), -1);
    // Save stays available after a stopped run.
    EXPECT_TRUE(wizard->RunPage()->SaveButton()->isEnabled());
  });
  // The display name is reset so later tests see the usual one.
  QApplication::setApplicationDisplayName("Rowspill");
}

TEST_F(SlowServerTest, ClosingWhileRunningStopsTheRunAndClosesAfterIt) {
  LogOn(server_.Port());
  auto wizard = Make("TableToSelectFile", "Csv");
  bool stillOpen = false;
  Drive(*wizard, [&] {
    StartBigRun(*wizard);
    // Asks the run page to close while the export is still going.
    wizard->RunPage()->close();
    // Recorded right after the close: the page has to stay up and the wizard open until the run
    // ends.
    stillOpen = wizard->RunPage()->isVisible() && !wizard->Closed();
    // The wizard then closes on its own within 5000 ms.
    ASSERT_TRUE(WaitFor([&] { return wizard->Closed(); }, 5000));
  });
  EXPECT_TRUE(stillOpen);
  EXPECT_TRUE(wizard->Closed());
  EXPECT_FALSE(wizard->Running());
  // The display name may have been changed by the stop, so it is reset here as well.
  QApplication::setApplicationDisplayName("Rowspill");
}

// ---- the item map's "View Data" window ----

TItemDataDlg* OpenDataWindow() {
  // Gives the first visible TItemDataDlg among the top-level windows, or null. After a window is
  // closed, null shows it has gone.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<TItemDataDlg*>(w); d && d->isVisible()) return d;
  return nullptr;
}

TEST_F(WizardTest, ASourceItemsButtonShowsItsRowsFiftyAtATimeWithTheRecordCount) {
  DemoServer server;
  LogOn(server.Port());
  // Items, with their data buttons, appear only in the map page of a set shape.
  auto wizard = Make("TableSetToSelectFileSet", "TsvSet");
  Drive(*wizard, [&] {
    PickItems(*wizard, {"Customers", "Orders"});
    Click(wizard->Pages()[0], "btnNext");
    Child<TFileNameEdit>(wizard->DestPage(), "edtDataFolder")->SetText(QString::fromStdString(dir_.Path().string()));
    Click(wizard->DestPage(), "btnNext");
    auto* items = Child<QTableWidget>(wizard->Pages()[2], "grdTables");
    ASSERT_TRUE(wizard->Pages()[2]->isVisible());
    // Each map row has a button in column 1 that opens that item's data.
    auto button = [&](const QString& name) { return qobject_cast<QPushButton*>(items->cellWidget(RowOf(items, 1, name), 1)); };
    ASSERT_NE(button("Orders"), nullptr);
    EXPECT_EQ(button("Orders")->text(), "Orders");

    // 60 orders: the first 50 arrive, the count comes from its own statement.
    bool seen = false;
    // Queued before the click, so it runs while the click is still inside the data window. The
    // check of seen after the click proves it ran.
    QTimer::singleShot(0, [&] {
      TItemDataDlg* window = OpenDataWindow();
      ASSERT_NE(window, nullptr);
      seen = true;
      EXPECT_EQ(window->windowTitle(), "View Data");
      TPanDBGrid* grid = window->Grid();
      // Waits for both the record count and the first rows to arrive, since they come separately.
      EXPECT_TRUE(WaitFor([&] { return window->CountText()->text() == "60 Records" && grid->model() &&
                                       grid->model()->rowCount() > 0; }))
          << window->CountText()->text().toStdString();
      ASSERT_NE(grid->model(), nullptr);
      // 60 orders exist, but only 50 are read at first.
      EXPECT_EQ(grid->model()->rowCount(), 50);
      EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), "OrderID");
      // The first order is 1001, so the 60th is 1060.
      EXPECT_EQ(grid->model()->data(grid->model()->index(0, 0)).toString(), "1001");
      // Data cells cannot be edited.
      EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, 1)) & Qt::ItemIsEditable);
      // No column may be wider than 200.
      for (int c = 0; c < grid->model()->columnCount(); ++c) EXPECT_LE(grid->columnWidth(c), 200) << c;
      // The navigator: beyond the rows read, the next ones are fetched.
      window->Last();
      // Row 59 is the last of 60, reached only after the rows beyond the first 50 have been
      // fetched.
      EXPECT_TRUE(WaitFor([&] { return grid->currentIndex().row() == 59; }));
      // 1001 + 59 = 1060 confirms that the fetched rows follow the first ones in order.
      EXPECT_EQ(grid->model()->data(grid->model()->index(59, 0)).toString(), "1060");
      // First goes to row 0, Prior stays at row 0, and Next then moves to row 1.
      window->First();
      EXPECT_EQ(grid->currentIndex().row(), 0);
      window->Prior();
      EXPECT_EQ(grid->currentIndex().row(), 0);
      window->Next();
      EXPECT_EQ(grid->currentIndex().row(), 1);
      // Closing through the window's own button ends the click, so the check below finds no data
      // window left.
      window->findChild<QPushButton*>("btnClose")->click();
    });
    button("Orders")->click();
    EXPECT_TRUE(seen);
    // No data window may stay open after the close.
    EXPECT_EQ(OpenDataWindow(), nullptr);

    // A small table ends within the first read: its rows give the count.
    seen = false;
    QTimer::singleShot(0, [&] {
      TItemDataDlg* window = OpenDataWindow();
      ASSERT_NE(window, nullptr);
      seen = true;
      // A table that fits in the first read is complete once that read is done.
      EXPECT_TRUE(WaitFor([&] { return window->Complete(); }));
      // The count text matches the number of rows read. For example, 12 rows give "12 Records".
      EXPECT_EQ(window->CountText()->text().toStdString(), std::to_string(window->Grid()->model()->rowCount()) + " Records");
      EXPECT_GT(window->Grid()->model()->rowCount(), 5);
      window->reject();
    });
    button("Customers")->click();
    EXPECT_TRUE(seen);
  });
}

TEST_F(SlowServerTest, NextFetchesTheFollowingFiftyRowsOfABigItem) {
  LogOn(server_.Port());
  // Each SlowServerTest makes its own wizard on the slow server.
  auto wizard = Make("TableSetToSelectFileSet", "CsvSet");
  Drive(*wizard, [&] {
    // Big is the only item, so its button is in row 0.
    PickItems(*wizard, {"Big"});
    Click(wizard->Pages()[0], "btnNext");
    Child<TFileNameEdit>(wizard->DestPage(), "edtDataFolder")->SetText(QString::fromStdString(dir_.Path().string()));
    Click(wizard->DestPage(), "btnNext");
    auto* items = Child<QTableWidget>(wizard->Pages()[2], "grdTables");
    auto* button = qobject_cast<QPushButton*>(items->cellWidget(0, 1));
    ASSERT_NE(button, nullptr);
    bool seen = false;
    QTimer::singleShot(0, [&] {
      TItemDataDlg* window = OpenDataWindow();
      ASSERT_NE(window, nullptr);
      seen = true;
      TPanDBGrid* grid = window->Grid();
      // The first read brings 50 of the 20000 rows, and the count comes separately.
      EXPECT_TRUE(WaitFor([&] { return grid->model() && grid->model()->rowCount() == 50; }));
      EXPECT_TRUE(WaitFor([&] { return window->CountText()->text() == "20000 Records"; }));
      // Row 49 is the last row loaded, so Next from here needs a new fetch.
      grid->setCurrentIndex(grid->model()->index(49, 0));
      window->Next();
      // One more fetch of 50 gives 100 rows, still far from complete.
      EXPECT_TRUE(WaitFor([&] { return grid->model()->rowCount() == 100; }));
      EXPECT_FALSE(window->Complete());
      // Closing does not wait for the 19,900 rows still on the server.
      window->reject();
    });
    button->click();
    EXPECT_TRUE(seen);
  });
}

// ---- the file type of the one-file destination ----

struct FileTypeCase {
  // Destination type handed to Make.
  const char* destType;
  // The entries expected in the type list, in order.
  QStringList types;
  const char* first;    // selected when the page opens
  const char* chosen;   // what the user picks
  const char* ext;      // the name's extension after the pick
  // Pairs of description and pattern joined with "|". It is empty when there is only one type.
  const char* filter;   // the file dialog's filter after the pick
};

TEST_F(WizardTest, TheFileTypeListGivesTheFileDialogAndTheNameTheTypesExtension) {
  DemoServer server;
  LogOn(server.Port());
  const std::vector<FileTypeCase> cases = {
      {"Csv", {"txt", "csv", "tsv"}, "csv", "tsv", "tsv", "TSV file (*.tsv)|*.tsv"},
      {"Txt", {"txt", "csv", "tsv"}, "txt", "csv", "csv", "CSV file (*.csv)|*.csv"},
      {"Excel", {"Xls (Excel)", "Xlsx (Excel 2007)"}, "Xlsx (Excel 2007)", "Xls (Excel)", "xls",
       "Excel file (*.xls)|*.xls"},
      {"Json", {"json"}, "json", "json", "json", ""},
  };
  for (const FileTypeCase& c : cases) {
    // Failures then name the destination type they came from.
    SCOPED_TRACE(c.destType);
    // A remembered delimiter would choose the text page's first type.
    Settings().DeleteValue(ProductRegKey, "Delimiter");
    auto wizard = Make("TableToSelectFile", c.destType);
    Drive(*wizard, [&] {
      PickTable(*wizard, "Customers");
      Click(wizard->Pages()[0], "btnNext");
      QWidget* page = wizard->DestPage();
      auto* types = Child<QComboBox>(page, "cbbDestFileType");
      auto* file = Child<TFileNameEdit>(page, "edtDataFile");
      QStringList listed;
      for (int i = 0; i < types->count(); ++i) listed << types->itemText(i);
      EXPECT_EQ(listed, c.types);
      EXPECT_EQ(types->currentText(), c.first);
      // The list can be changed only when there is more than one type.
      EXPECT_EQ(types->isEnabled(), c.types.size() > 1);
      // The first proposal uses the default extension of the first type.
      EXPECT_TRUE(file->Text().endsWith(QString("/customers.") + GetFileTypeInfo(c.first).DefaultExt.c_str()))
          << file->Text().toStdString();
      // Picking a type renames the proposed file and changes the dialog's filter and default
      // extension.
      types->setCurrentIndex(types->findText(c.chosen));
      EXPECT_TRUE(file->Text().endsWith(QString("/customers.") + c.ext)) << file->Text().toStdString();
      EXPECT_EQ(file->Filter(), c.filter);
      EXPECT_EQ(file->DefaultExt(), c.ext);
      // The format hears of the new name as of a typed one.
      auto& dest = dynamic_cast<TFileDestOptions&>(*wizard->Session().DestSet().DestOptions());
      // Both the file option and the export options take the renamed file.
      EXPECT_EQ(dest.FileOptions.DestFile, S(file->Text()));
      EXPECT_EQ(dest.ExportOptions().FileName, S(file->Text()));
      if (std::string(c.destType) == "Excel") {
        // Only the Excel page shows a record limit.
        EXPECT_EQ(Child<QSpinBox>(page, "edtRecordLimit")->value(), 65536);
      }
      // A name without an extension keeps it; a typed extension picks its type.
      file->SetText(QString::fromStdString(dir_.File("plain")));
      // Switching back to the first type adds no extension to "plain".
      types->setCurrentIndex(types->findText(c.first));
      EXPECT_EQ(file->Text().toStdString(), dir_.File("plain"));
      EXPECT_EQ(file->DefaultExt(), GetFileTypeInfo(c.first).DefaultExt);
      // Typing a name that ends in the chosen type's extension selects that type in the list.
      file->SetText(QString::fromStdString(dir_.File("typed.")) + c.ext);
      EXPECT_EQ(types->currentText(), c.chosen);
    });
  }
}

TEST_F(WizardTest, AnOpenedSessionShowsTheFileTypeOfItsFile) {
  DemoServer server;
  LogOn(server.Port());
  const std::string file = dir_.File("old.uld");
  // The session names an .xls file, while a new Excel target starts on Xlsx.
  WriteFileBytes(file, "[Unload]\r\nConvertType=TableToSelectFile\r\nSourceType=Table\r\nDestType=Excel\r\n"
                       "SourceSchema=dbo\r\nSourceTable=Customers\r\nDestFile=" + dir_.File("c.xls") + "\r\n");
  auto wizard = Make("TableToSelectFile", "Excel");
  std::string type;
  Drive(
      *wizard, [&] { type = Child<QComboBox>(wizard->DestPage(), "cbbDestFileType")->currentText().toStdString(); },
      file);
  // The type comes from the file's extension, not from the default.
  EXPECT_EQ(type, "Xls (Excel)");
}

// ---- reading samples and sessions in the background ----

// Counts timer ticks: the main thread's event loop keeps running.
class TickCounter {
 public:
  TickCounter() {
    // Each 10 ms timeout increments Ticks. The count grows only while the main thread's event loop
    // is running.
    QObject::connect(&timer_, &QTimer::timeout, [this] { ++Ticks; });
    timer_.start(10);
  }
  int Ticks = 0;

 private:
  QTimer timer_;
};

bool ShowsBusy(TWizardDlg* page, const QString& text) {
  auto* label = page->findChild<QLabel*>("lblBusy");
  // Busy means all of these hold: the page reports Busy, the busy label is visible with this text,
  // and Next is disabled.
  return page->Busy() && label && label->isVisible() && label->text() == text && !page->NextButton()->isEnabled();
}

TEST_F(SlowServerTest, PickingATableReadsItsSampleWhileTheWindowKeepsAnswering) {
  LogOn(server_.Port());
  auto wizard = Make("TableToSelectFile", "Csv");
  Drive(*wizard, [&] {
    TWizardDlg* page = wizard->Pages()[0];
    auto* list = Child<QComboBox>(page, "cbbSourceTable");
    // Focus is given to the list first, to check later that it comes back after the read.
    list->setFocus();
    TickCounter ticks;
    // The pick returns at once while the sample is read in the background.
    list->setCurrentIndex(list->findText("Big"));
    // The pick returned before the sample arrived.
    EXPECT_TRUE(ShowsBusy(page, "Reading the sample rows..."));
    EXPECT_FALSE(list->isEnabled());
    // Cancel stays usable during a read.
    EXPECT_TRUE(page->CancelButton()->isEnabled());
    ASSERT_TRUE(WaitWhilePageBusy(page));
    // More than five ticks during the wait show the window kept handling events.
    EXPECT_GT(ticks.Ticks, 5);
    auto* sample = Child<QTableWidget>(page, "grdData");
    // 11 sample rows: the name row plus data rows.
    EXPECT_EQ(sample->rowCount(), 11);
    EXPECT_EQ(sample->item(0, 1)->text(), "ID");
    EXPECT_EQ(sample->item(1, 1)->text(), "1");
    // The page takes input again where the user left it.
    EXPECT_TRUE(page->NextButton()->isEnabled());
    EXPECT_FALSE(page->BackButton()->isVisible());
    EXPECT_TRUE(list->isEnabled());
    // The busy state gave the focus back to the list.
    EXPECT_TRUE(list->hasFocus());
    EXPECT_FALSE(page->findChild<QLabel*>("lblBusy")->isVisible());
  });
}

TEST_F(SlowServerTest, NextOnAnUnreadQueryWaitsForItsSampleBeforeTheTargetPage) {
  LogOn(server_.Port());
  auto wizard = Make("QueryToSelectFile", "Csv");
  Drive(*wizard, [&] {
    TWizardDlg* page = wizard->Pages()[0];
    Child<QPlainTextEdit>(page, "edtSql")->setPlainText("select ID, Payload from Big where ID < 5");
    // Next is clicked directly instead of through Click, so the busy state can be seen before any
    // wait.
    page->NextButton()->click();
    EXPECT_TRUE(ShowsBusy(page, "Reading the sample rows..."));
    // The target page must not appear until the sample has been read.
    EXPECT_FALSE(wizard->DestPage()->isVisible());
    ASSERT_TRUE(WaitFor([&] { return wizard->DestPage()->isVisible(); }));
    EXPECT_FALSE(page->isVisible());
    auto* fields = Child<QTableWidget>(wizard->DestPage(), "grdFields");
    // The query selects two columns, so the field map has two rows.
    ASSERT_EQ(fields->rowCount(), 2);
    EXPECT_EQ(fields->item(1, 1)->text(), "Payload");
  });
}

TEST_F(SlowServerTest, ABadQueryIsReportedAndTheSourcePageStays) {
  LogOn(server_.Port());
  auto wizard = Make("QueryToSelectFile", "Csv");
  Drive(*wizard, [&] {
    TWizardDlg* page = wizard->Pages()[0];
    Child<QPlainTextEdit>(page, "edtSql")->setPlainText("select ID from Nowhere");
    Click(page, "btnNext");
    // The error message names the missing table, and on failure every message is printed.
    EXPECT_NE(messages_.Last().find("Nowhere"), std::string::npos) << ::testing::PrintToString(messages_.Texts);
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(wizard->DestPage()->isVisible());
    // After the error the page takes input again.
    EXPECT_TRUE(page->NextButton()->isEnabled());
  });
}

TEST_F(SlowServerTest, CancelWhileASampleIsReadClosesTheWizardOnceTheReadHasReturned) {
  LogOn(server_.Port());
  auto wizard = Make("TableToSelectFile", "Csv");
  bool openWhileReading = false;
  Drive(*wizard, [&] {
    TWizardDlg* page = wizard->Pages()[0];
    auto* list = Child<QComboBox>(page, "cbbSourceTable");
    list->setCurrentIndex(list->findText("Big"));
    // Cancel is clicked while the sample read is still going.
    ASSERT_TRUE(page->Busy());
    page->CancelButton()->click();
    // Recorded straight after Cancel: the wizard has to stay open until the read returns.
    openWhileReading = page->isVisible() && !wizard->Closed();
    ASSERT_TRUE(WaitFor([&] { return wizard->Closed(); }));
    EXPECT_FALSE(page->Busy());
  });
  EXPECT_TRUE(openWhileReading);
  // Cancelling during a read shows no message.
  EXPECT_TRUE(messages_.Texts.empty()) << messages_.Last();
  // Nothing is left half-done on the connection: a new wizard reads a sample.
  auto again = Make("TableToSelectFile", "Csv");
  Drive(*again, [&] {
    PickTable(*again, "Big");
    // A fresh wizard reads the full sample again on the same connection.
    EXPECT_EQ(Child<QTableWidget>(again->Pages()[0], "grdData")->rowCount(), 11);
  });
}

TEST_F(SlowServerTest, OpeningASessionShowsTheSummaryPageWhileTheSessionLoads) {
  LogOn(server_.Port());
  const std::string file = dir_.File("big.uld");
  WriteFileBytes(file, "[Unload]\r\nConvertType=TableToSelectFile\r\nSourceType=Table\r\nDestType=Csv\r\n"
                       "SourceSchema=dbo\r\nSourceTable=Big\r\nDestFile=" + dir_.File("big.csv") + "\r\n");
  auto wizard = Make("TableToSelectFile", "Csv");
  bool busyAtFirst = false;
  std::string summary;
  // Queued before OpenSession, which returns only once ClosePages ends the wizard here.
  QTimer::singleShot(0, [&] {
    // The summary page is shown at once, marked busy while the session loads.
    busyAtFirst = wizard->SummaryPage()->isVisible() && ShowsBusy(wizard->SummaryPage(), "Opening the session...");
    EXPECT_TRUE(WaitWhilePageBusy(wizard->SummaryPage()));
    summary = Child<QPlainTextEdit>(wizard->SummaryPage(), "memSummary")->toPlainText().toStdString();
    // The loaded session has selected its table on the source page.
    EXPECT_EQ(Child<QComboBox>(wizard->Pages()[0], "cbbSourceTable")->currentText(), "Big");
    // Closing with null ends the wizard, so OpenSession can return.
    wizard->ClosePages(nullptr);
  });
  wizard->OpenSession(file);
  EXPECT_TRUE(busyAtFirst);
  EXPECT_NE(summary.find("Big"), std::string::npos) << summary;
}

TEST_F(WizardTest, ASessionFileThatDoesNotLoadIsReportedAndClosesTheWizard) {
  DemoServer server;
  LogOn(server.Port());
  const std::string file = dir_.File("broken.uld");
  WriteFileBytes(file, "[Unload]\r\nConvertType=TableToSelectFile\r\nSourceType=Table\r\nDestType=Csv\r\n"
                       "SourceSchema=dbo\r\nSourceTable=Customers\r\nFields=OnlyAName\r\n");
  auto wizard = Make("TableToSelectFile", "Csv");
  // A fallback after 30000 ms so that a wizard which stays open cannot hold the test forever.
  QTimer::singleShot(30000, [&] {
    if (!wizard->Closed()) wizard->ClosePages(nullptr);
  });
  // OpenSession returns once the failed load has closed the wizard.
  wizard->OpenSession(file);
  EXPECT_TRUE(wizard->Closed());
  // The reported error names the field parsing step.
  EXPECT_NE(messages_.Last().find("Parse Fields Error"), std::string::npos) << messages_.Last();
}

}  // namespace
}  // namespace rowspill::test
