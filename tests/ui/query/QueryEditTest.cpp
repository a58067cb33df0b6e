// Editing rows in the query window's grid against the sample server: an
// edit or a paste updates the table by the row's primary key with bound
// values, refused updates leave the cell and report in the memo, and
// results that cannot be tied to one keyed table stay read-only.
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QSignalSpy>

#include <memory>

#include "UiTestSupport.h"
#include "source/DBLogon.h"
#include "source/DBObjectFactory.h"
#include "ui/query/EditableResult.h"
#include "ui/query/ResultGrid.h"
#include "ui/query/SqlForm.h"

namespace rowspill::test {
namespace {

// One sample server serves the whole suite, seeded through its SQLite store with three tables.
// Items has a primary key, Loose has none, and the third table has blanks, brackets and quotes in
// its names. The server's data lasts across tests, so each test puts back what it changes. Each
// test logs on, shows a fresh form, and logs off afterwards.
class QueryEditTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = std::make_unique<SampleServer>();
    // In SQLite a doubled quote inside a double-quoted name stands for one quote, so the third
    // table is named Odd [Name] 'x" and has the columns Key Col and Va]l 'q".
    server_->ExecSqlite("Shop", "dbo",
                        "CREATE TABLE Items(Id int PRIMARY KEY, Name nvarchar(40), Qty int NOT NULL, "
                        "Price decimal(10,2), Note nvarchar(100));"
                        "INSERT INTO Items VALUES (1, 'one', 10, 1.50, 'first'), (2, 'two', 20, 2.50, NULL),"
                        " (3, 'three', 30, 3.50, 'third');"
                        "CREATE TABLE Loose(A int, B nvarchar(10));"
                        "INSERT INTO Loose VALUES (1, 'a'), (2, 'b');"
                        "CREATE TABLE \"Odd [Name] 'x\"\"\"(\"Key Col\" int PRIMARY KEY, \"Va]l 'q\"\"\" nvarchar(40));"
                        "INSERT INTO \"Odd [Name] 'x\"\"\" VALUES (7, 'seven');");
    // The server starts only after seeding, so the rows are there before any client connects.
    server_->Start();
  }
  static void TearDownTestSuite() { server_.reset(); }

  // The logon targets the suite's local server on its own port; if it fails, ASSERT ends the test
  // before a form is made.
  void SetUp() override {
    TStringList params{"server=127.0.0.1", "port=" + std::to_string(server_->Port()), "database=Shop",
                       std::string("username=") + SampleServer::kUser,
                       std::string("password=") + SampleServer::kPassword, "auth=server"};
    ASSERT_TRUE(factory_.GetLogon().LogonByCmdLine(params));
    form_ = std::make_unique<TSqlForm>(factory_);
    form_->resize(800, 600);
    form_->show();
  }
  void TearDown() override {
    form_.reset();
    factory_.GetLogon().Logoff();
  }

  // The spy is made before Run, so a RunSettled sent during Run is still counted. The helper
  // returns the first grid's model, or nullptr when the run gave no result set.
  TResultModel* RunAndWait(const QString& sql) {
    form_->Editor()->setText(sql);
    QSignalSpy settled(form_.get(), &TSqlForm::RunSettled);
    form_->Run();
    EXPECT_TRUE(WaitFor([&] { return settled.count() > 0; })) << "the run did not settle";
    return form_->ResultCount() > 0 ? form_->Grid(0)->ResultModel() : nullptr;
  }
  // Asks for an edit and waits for the worker's answer; false when no
  // update was asked for at all.
  bool EditAndWait(const std::function<void()>& edit, bool* ok = nullptr) {
    // Waits up to 10 seconds for EditSettled. The first argument of the first signal tells whether
    // the update succeeded; a timeout returns false.
    QSignalSpy settled(form_.get(), &TSqlForm::EditSettled);
    edit();
    if (!WaitFor([&] { return settled.count() > 0; }, 10000)) return false;
    if (ok) *ok = settled.front().front().toBool();
    return true;
  }
  // Reads stored values straight from the server's SQLite store, so the checks do not go through
  // the client under test.
  static std::string Sqlite(const std::string& sql) { return server_->QuerySqlite("Shop", "dbo", sql); }
  QString Memo() const { return form_->Memo()->toPlainText(); }

  static std::unique_ptr<SampleServer> server_;
  // factory_ is the one global source factory, which is why every test logs on in SetUp and off in
  // TearDown.
  TDBObjectFactory& factory_ = *UDBGlobalStore::SourceDBObjectFactory;
  MessageLog messages_;
  std::unique_ptr<TSqlForm> form_;
};

std::unique_ptr<SampleServer> QueryEditTest::server_;

// Each case sets one cell through setData and reads the stored value back through SQLite. quote()
// tells an empty string ('') apart from NULL: an empty edit of Note stores '', while an empty edit
// of Price stores NULL. After each edit, the model's edit text equals what was typed.
TEST_F(QueryEditTest, EditsReachTheTableByKeyAndShowInTheGrid) {
  TResultModel* model = RunAndWait("select Id, Name, Qty, Price, Note from Items order by Id");
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(model->rowCount(), 3);
  ASSERT_TRUE(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
  struct TCase {
    int Row, Column;
    QString Text;
    std::string Check;     // SQLite query for the stored value
    std::string Expected;
  };
  const TCase cases[] = {
      // Quotes and SQL in a value are stored as typed, never run.
      {1, 1, "it's \"two\"; drop table Items --", "SELECT Name FROM Items WHERE Id=2",
       "it's \"two\"; drop table Items --"},
      {0, 2, "11", "SELECT Qty FROM Items WHERE Id=1", "11"},
      {2, 3, "4.75", "SELECT Price FROM Items WHERE Id=3", "4.75"},
      // An empty edit of a text column stores empty text, not NULL.
      {1, 4, "", "SELECT quote(Note) FROM Items WHERE Id=2", "''"},
      {0, 4, "", "SELECT quote(Note) FROM Items WHERE Id=1", "''"},
      // An empty edit of a column that holds no text stores NULL.
      {0, 3, "", "SELECT quote(Price) FROM Items WHERE Id=1", "NULL"},
      {2, 1, QString::fromUtf8("Grüße ✓"), "SELECT Name FROM Items WHERE Id=3", "Grüße ✓"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Check);
    bool ok = false;
    // ASSERT ends the test if no update was asked for or none settled within the wait.
    ASSERT_TRUE(EditAndWait([&] { model->setData(model->index(c.Row, c.Column), c.Text); }, &ok));
    EXPECT_TRUE(ok) << Memo().toStdString();
    EXPECT_EQ(Sqlite(c.Check), c.Expected);
    EXPECT_EQ(model->data(model->index(c.Row, c.Column), Qt::EditRole).toString(), c.Text);
  }
  // NULL shows as NULL; the other rows kept their values.
  EXPECT_EQ(model->data(model->index(0, 3)).toString(), "NULL");
  // Row 0 still has the Name "one" after its Qty became 11 and its Price and Note were edited.
  EXPECT_EQ(Sqlite("SELECT Name || '/' || Qty FROM Items WHERE Id=1"), "one/11");
  EXPECT_EQ(Sqlite("SELECT count(*) FROM Items"), "3");

  // Changing the key itself: later edits of the row find it by the new key.
  ASSERT_TRUE(EditAndWait([&] { model->setData(model->index(2, 0), "33"); }));
  ASSERT_TRUE(EditAndWait([&] { model->setData(model->index(2, 1), "thirty-three"); }));
  EXPECT_EQ(Sqlite("SELECT Name FROM Items WHERE Id=33"), "thirty-three");
  ASSERT_TRUE(EditAndWait([&] { model->setData(model->index(2, 0), "3"); }));

  // Typing into the grid goes the same way as setData.
  TPanDBGrid* grid = form_->Grid(0);
  grid->setFocus();
  grid->SelectCell(0, 1);
  ASSERT_TRUE(EditAndWait([&] {
    QTest::keyClick(grid, Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, grid);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "typed");
    QTest::keyClick(editor, Qt::Key_Return);
  }));
  EXPECT_EQ(Sqlite("SELECT Name FROM Items WHERE Id=1"), "typed");
  EXPECT_EQ(model->Text(0, 1), "typed");
}

TEST_F(QueryEditTest, PasteSetsTheCurrentCell) {
  // select * returns Id, Name, Qty, Price, Note, so column 1 is Name.
  TResultModel* model = RunAndWait("select * from Items where Id = 2");
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(model->rowCount(), 1);
  QApplication::clipboard()->setText("pasted 'text'");
  TPanDBGrid* grid = form_->Grid(0);
  grid->SelectCell(0, 1);
  bool ok = false;
  // The clipboard text becomes the value of the selected cell through the same update path, and
  // nothing is logged.
  ASSERT_TRUE(EditAndWait([&] { grid->Paste(); }, &ok));
  EXPECT_TRUE(ok) << Memo().toStdString();
  EXPECT_EQ(Sqlite("SELECT Name FROM Items WHERE Id=2"), "pasted 'text'");
  EXPECT_EQ(model->Text(0, 1), "pasted 'text'");
  EXPECT_TRUE(messages_.Texts.empty()) << messages_.Last();
}

// Each refused edit reports failure, and the memo then shows the case's word in red and ends with
// a line break. The cell keeps its old text. Emptying the NOT NULL column Qty and giving row 0 the
// Id 2, which row 1 already has, are both refused. The snapshot in before proves that no row
// changed.
TEST_F(QueryEditTest, RefusedUpdatesReportInRedAndKeepTheValue) {
  TResultModel* model = RunAndWait("select Id, Name, Qty from Items where Id in (1, 2) order by Id");
  ASSERT_NE(model, nullptr);
  // Concatenates every row of Items into one string, for example "1:one:10,…", as a snapshot to
  // compare later.
  const std::string before = Sqlite("SELECT group_concat(Id || ':' || Name || ':' || Qty, ',') FROM Items");
  struct TCase {
    int Row, Column;
    QString Text;
    QString Expect;  // in the memo
  } const cases[] = {
      {0, 2, "", "NULL"},        // NOT NULL column
      {0, 0, "2", "UNIQUE"},     // a key that another row has
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Expect.toStdString());
    const QString old = model->Text(c.Row, c.Column);
    bool ok = true;
    ASSERT_TRUE(EditAndWait([&] { model->setData(model->index(c.Row, c.Column), c.Text); }, &ok));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(Memo().contains(c.Expect, Qt::CaseInsensitive)) << Memo().toStdString();
    EXPECT_TRUE(Memo().endsWith("\n")) << "an empty line follows the message";
    EXPECT_EQ(form_->Memo()->palette().color(QPalette::Text), QColor(0xFF, 0, 0));
    EXPECT_EQ(model->Text(c.Row, c.Column), old);
  }
  EXPECT_EQ(Sqlite("SELECT group_concat(Id || ':' || Name || ':' || Qty, ',') FROM Items"), before);

  // A row that left the table meanwhile: nothing updated is said, not hidden.
  server_->ExecSqlite("Shop", "dbo", "DELETE FROM Items WHERE Id = 2");
  const QString old = model->Text(1, 1);
  bool ok = true;
  ASSERT_TRUE(EditAndWait([&] { model->setData(model->index(1, 1), "gone"); }, &ok));
  EXPECT_FALSE(ok);
  EXPECT_TRUE(Memo().contains("No row was updated")) << Memo().toStdString();
  EXPECT_EQ(model->Text(1, 1), old);
  // The row goes back with its seeded values, so later tests in the suite again see three rows.
  server_->ExecSqlite("Shop", "dbo", "INSERT INTO Items VALUES (2, 'two', 20, 2.50, NULL)");
}

// For each query no column of row 0 is editable, and a paste logs the read-only message. The list
// covers a table without a key, a join, a result without the key, distinct, union all, and group
// by. Clearing the log first makes Last() come from this paste.
TEST_F(QueryEditTest, ResultsWithoutOneKeyedTableStayReadOnly) {
  const char* texts[] = {
      "select * from Loose",                                               // no primary key
      "select i.Id, l.B from Items i join Loose l on l.A = i.Id",          // a join
      "select Name, Qty from Items",                                      // key not in the result
      "select distinct Id, Name from Items",
      "select Id, Name from Items union all select A, B from Loose",
      "select Id, count(*) as n from Items group by Id",
  };
  for (const char* sql : texts) {
    SCOPED_TRACE(sql);
    TResultModel* model = RunAndWait(sql);
    ASSERT_NE(model, nullptr);
    ASSERT_GT(model->rowCount(), 0);
    for (int c = 0; c < model->columnCount(); ++c) EXPECT_FALSE(model->flags(model->index(0, c)) & Qt::ItemIsEditable);
    messages_.Texts.clear();
    form_->Grid(0)->SelectCell(0, 1);
    form_->Grid(0)->Paste();
    EXPECT_EQ(messages_.Last(), "The result of a query is read-only: its rows cannot be changed from the grid.");
  }
  // In an editable result, an expression column is not a table column.
  TResultModel* model = RunAndWait("select Id, Name, Qty * 2 as Name2 from Items");
  ASSERT_NE(model, nullptr);
  EXPECT_TRUE(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
  EXPECT_FALSE(model->flags(model->index(0, 2)) & Qt::ItemIsEditable);
}

TEST_F(QueryEditTest, NamesWithBlanksBracketsAndQuotes) {
  // In the bracketed name ]] stands for one ], so [Odd [Name]] 'x"] names the table created as Odd
  // [Name] 'x".
  TResultModel* model = RunAndWait("select * from [Odd [Name]] 'x\"]");
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(model->rowCount(), 1);
  bool ok = false;
  // The value x]'" holds a bracket and both quote kinds; it is read back exactly through the
  // SQLite names.
  ASSERT_TRUE(EditAndWait([&] { model->setData(model->index(0, 1), "x]'\""); }, &ok));
  EXPECT_TRUE(ok) << Memo().toStdString();
  EXPECT_EQ(Sqlite("SELECT \"Va]l 'q\"\"\" FROM \"Odd [Name] 'x\"\"\" WHERE \"Key Col\" = 7"), "x]'\"");
}

// ParseSingleTableSelect accepts one select from one table named by at most schema and table. It
// allows comments, TOP, aliases, hints, subqueries in WHERE and a trailing semicolon. It gives one
// item per select column: the column name for plain or aliased columns (i.Id gives Id, [Name] AS n
// gives Name), "*" for a star, and "" for expressions, literals and count(*). Comma joins, joins,
// INTO, a second statement, three-part names, #temp tables and updates are refused. A union inside
// a string literal is not counted. [my]]t] gives the table my]t.
TEST(SingleTableSelect, ShapeOfTheText) {
  struct TCase {
    const char* Sql;
    bool Single;
    const char* Schema;
    const char* Table;
    std::vector<std::string> Items;
  } const cases[] = {
      {"select * from Items", true, "", "Items", {"*"}},
      {"SELECT TOP (10) i.Id, [Name] AS n, Qty*2, 'x' FROM dbo.Items i WHERE Qty > (select 1) ORDER BY 1;", true,
       "dbo", "Items", {"Id", "Name", "", ""}},
      {"-- note\r\nselect i.* from [my]]t] as i with (nolock)", true, "", "my]t", {"*"}},
      {"select a from t, u", false, "", "", {}},
      {"select a from t inner join u on 1=1", false, "", "", {}},
      {"select a into x from t", false, "", "", {}},
      {"select a from t; delete from t", false, "", "", {}},
      {"select a from db.dbo.t", false, "", "", {}},
      {"select a from #temp", false, "", "", {}},
      {"select a from t where b = 'union'", true, "", "t", {"a"}},
      {"update t set a = 1", false, "", "", {}},
      {"select count(*) from t", true, "", "t", {""}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Sql);
    const auto shape = ParseSingleTableSelect(c.Sql);
    ASSERT_EQ(shape.has_value(), c.Single);
    if (!shape) continue;
    EXPECT_EQ(shape->Schema, c.Schema);
    EXPECT_EQ(shape->Table, c.Table);
    EXPECT_EQ(shape->Items, c.Items);
  }
}

}  // namespace
}  // namespace rowspill::test
