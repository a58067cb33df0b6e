// The T-SQL the product, the FreeTDS tools and users send, run on SQLite:
// names, literals, TOP, variables, SET options, FMTONLY, USE, and SQL
// Server's errors for what it rejects.
#include <gtest/gtest.h>

#include "OdbcClient.h"
#include "support/SampleServer.h"

namespace rowspill::test {
namespace {

// One server serves the whole suite, unlike ProtocolTest, so tests that create tables drop them
// again. Each test still gets its own connection in SetUp.
class SqlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new SampleServer();
    // There are four orders, where ID 3 has a NULL Amount and date, and one column name contains a
    // space. An hr schema and a second database, Archive with its own Orders, exist to test
    // qualified names.
    server_->ExecSqlite("Sales", "dbo",
                        "CREATE TABLE Orders(ID int PRIMARY KEY, Customer nvarchar(40), Amount decimal(10,2),"
                        " [Order Date] date);"
                        "INSERT INTO Orders VALUES (1,'Zoë',10.5,'2024-01-02'),(2,'Bob',20,'2024-02-03'),"
                        " (3,'Ann',NULL,NULL),(4,'Émile',7.25,'2024-03-04');");
    server_->ExecSqlite("Sales", "hr", "CREATE TABLE Staff(Name nvarchar(20)); INSERT INTO Staff VALUES ('Kim');");
    server_->ExecSqlite("Archive", "dbo", "CREATE TABLE Orders(ID int); INSERT INTO Orders VALUES (100),(200);");
    server_->Start();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  // A new connection per test means session state such as the current database, SET options or
  // temporary tables never carries over from an earlier test.
  void SetUp() override { c_ = std::make_unique<TOdbcConnection>(server_->OdbcConnectionString("Sales")); }

  // Returns the native error number from the thrown TOdbcError, or 0 when the whole batch ran
  // without throwing. The message is stored only when a pointer is given.
  static long ErrorNumber(TOdbcConnection& c, const std::string& sql, std::string* message = nullptr) {
    try {
      c.Execute(sql);
    } catch (const TOdbcError& e) {
      if (message) *message = e.what();
      return e.Native;
    }
    return 0;
  }

  static SampleServer* server_;
  std::unique_ptr<TOdbcConnection> c_;
};

SampleServer* SqlTest::server_ = nullptr;

TEST_F(SqlTest, NamesInEveryNotation) {
  // All eight spellings must reach Sales.dbo.Orders and count its 4 rows. They include bracketed,
  // double-quoted, three-part and empty-schema names and a table hint.
  const char* queries[] = {
      "select count(*) from Orders",
      "select count(*) from [Orders]",
      "select count(*) from dbo.Orders",
      "select count(*) from [dbo].[Orders]",
      "select count(*) from Sales.dbo.Orders",
      "select count(*) from [Sales].[dbo].[Orders]",
      "select count(*) from Sales..Orders",
      "select count(*) from \"dbo\".\"Orders\" with (nolock)",
  };
  for (const char* q : queries) EXPECT_EQ(c_->Scalar(q), "4") << q;
  EXPECT_EQ(c_->Scalar("select [Order Date] from Orders where ID = 2"), "2024-02-03");
  EXPECT_EQ(c_->Scalar("select Name from hr.Staff"), "Kim");
  // Archive's Orders holds 100 and 200, so the sum 300 shows the database part of the name was
  // honoured.
  EXPECT_EQ(c_->Scalar("select sum(ID) from Archive.dbo.Orders"), "300");
}

TEST_F(SqlTest, ConditionalStatementsRunTheBranchTheTestChooses) {
  // Dropping first lets the create succeed even if an earlier run left the table behind.
  c_->Execute("drop table if exists Flags; create table Flags(ID int primary key, Name nvarchar(20))");
  // The upsert form of SQL scripts: insert when missing, else update.
  const std::string upsert =
      "if not exists (select 1 from [dbo].[Flags] where [ID]=1)\r\n\tinsert into [dbo].[Flags] ([ID],[Name]) "
      "values (1,N'%s')\r\nelse\r\n\tupdate [dbo].[Flags] set [ID]=1,[Name]=N'%s' where [ID]=1;";
  for (const char* name : {"first", "second"}) {
    std::string sql = upsert;
    // Every %s is replaced with the name. The search restarts at the front each time, which works
    // because neither name contains %s.
    for (size_t at; (at = sql.find("%s")) != std::string::npos;) sql.replace(at, 2, name);
    // The batch runs twice in a row. The first copy takes the insert branch and the second the
    // update branch, so after both names there is one row named "second".
    c_->Execute(sql + sql);
  }
  EXPECT_EQ(c_->Scalar("select count(*) from Flags"), TCell("1"));
  EXPECT_EQ(c_->Scalar("select Name from Flags where ID = 1"), TCell("second"));
  // Without ELSE nothing runs when the test fails; the next statement does.
  c_->Execute("if exists (select 1 from Flags where ID = 2) delete from Flags; insert into Flags values (2, 'b')");
  EXPECT_EQ(c_->Scalar("select count(*) from Flags"), TCell("2"));
  c_->Execute("drop table if exists Flags");
  // Once the table is dropped, reading it gives error 208.
  EXPECT_EQ(ErrorNumber(*c_, "select * from Flags"), 208);
}

TEST_F(SqlTest, TopInBothForms) {
  EXPECT_EQ(c_->Query("select top 2 ID from Orders order by ID desc").size(), 2u);
  auto rows = c_->Query("select top (3) ID from Orders order by ID");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2][0], "3");
  EXPECT_EQ(c_->Scalar("select count(*) from (select top 2 * from Orders order by ID) a"), "2");
  // Top 100 percent keeps all 4 rows.
  EXPECT_EQ(c_->Query("select top 100 percent ID from Orders").size(), 4u);
}

TEST_F(SqlTest, LiteralsFunctionsAndBanner) {
  EXPECT_EQ(c_->Scalar("select N'Grüße ✓'"), "Grüße ✓");
  EXPECT_EQ(c_->Scalar("select 'It''s'"), "It's");
  EXPECT_EQ(c_->Scalar("select 'a' + 'b' + N'c'"), "abc");
  EXPECT_EQ(c_->Scalar("select o.Customer + Customer from Orders o where ID = 2"), "BobBob");
  EXPECT_EQ(c_->Scalar("select ID + ID from Orders where ID = 2"), "4");
  EXPECT_EQ(c_->Scalar("select isnull(Amount, 0) from Orders where ID = 3"), "0");
  // len ignores trailing spaces, so 'abc  ' gives 3.
  EXPECT_EQ(c_->Scalar("select len('abc  ')"), "3");
  EXPECT_EQ(c_->Scalar("select suser_sname()"), SampleServer::kUser);
  const std::string now = *c_->Scalar("select getdate()");
  // 23 characters are 10 for the date, 1 for the space and 12 for hh:mm:ss.fff.
  EXPECT_EQ(now.size(), 23u) << now;  // yyyy-mm-dd hh:mm:ss.fff as datetime
  const std::string version = *c_->Scalar("select @@version");
  // rfind with position 0 returns 0 only when the banner starts with that text.
  EXPECT_EQ(version.rfind("Microsoft SQL Server 2019", 0), 0u) << version;
  EXPECT_EQ(c_->Scalar("select convert(varchar(10), ID) + 'x' from Orders where ID = 1"), "1x");
  // 10.50 cast to int gives 10.
  EXPECT_EQ(c_->Scalar("select cast(Amount as int) from Orders where ID = 1"), "10");
  // Style 120 gives yyyy-mm-dd, and varchar(7) keeps only "2024-02".
  EXPECT_EQ(c_->Scalar("select convert(varchar(7), [Order Date], 120) from Orders where ID = 2"), "2024-02");
}

TEST_F(SqlTest, UnnamedExpressionColumnsHaveNoName) {
  // count(1) has no alias, so its name is empty. next is an alias given without AS.
  auto results = c_->Execute("select count(1), max(ID) as top_id, ID + 1 next from Orders where ID = 1 group by ID");
  ASSERT_EQ(results.size(), 1u);
  ASSERT_EQ(results[0].Columns.size(), 3u);
  EXPECT_EQ(results[0].Columns[0], "");
  EXPECT_EQ(results[0].Columns[1], "top_id");
  EXPECT_EQ(results[0].Columns[2], "next");
  // count reports SQL_INTEGER, not a bigint type.
  EXPECT_EQ(results[0].Types[0], SQL_INTEGER);
}

TEST_F(SqlTest, ExecRunsKnownProceduresFromABatch) {
  EXPECT_EQ(c_->Scalar("exec sp_executesql N'select Customer from Orders where ID = @id', N'@id int', @id = 2"), "Bob");
  // Only dbo tables matching 'Ord%' are listed, and the table name is the third column.
  auto tables = c_->Query("exec sp_tables @table_name = 'Ord%', @table_owner = 'dbo'");
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0][2], "Orders");
  auto columns = c_->Query("EXECUTE sp_columns Orders");
  // sp_columns returns one row per column, which gives four for Orders.
  EXPECT_EQ(columns.size(), 4u);
}

TEST_F(SqlTest, ExpressionStartingWithNullStillCarriesLaterValues) {
  // In descending order ID 4 comes first, then ID 3 with NULL. All 4 rows must still arrive.
  auto rows = c_->Query("select Amount * 2 from Orders order by ID desc");  // ID 4 first, then 3 (NULL)
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_FALSE(c_->Query("select Amount from Orders where ID = 3")[0][0].has_value());
  auto fromNull = c_->Query("select case when ID = 1 then 'one' end from Orders order by ID desc");
  ASSERT_EQ(fromNull.size(), 4u);
  // With the order descending, the first row is ID 4, which gives NULL, and the last row is ID 1,
  // which gives "one".
  EXPECT_FALSE(fromNull[0][0].has_value());
  EXPECT_EQ(fromNull[3][0], "one");
}

TEST_F(SqlTest, AggregatesKeepSqlServerTypes) {
  auto results = c_->Execute("select sum(Amount), max([Order Date]), min(Customer), avg(Amount), sum(ID) from Orders");
  ASSERT_EQ(results.size(), 1u);
  const auto& row = results[0].Rows.at(0);
  // 10.5 + 20 + 7.25 = 37.75. The average ignores the NULL, so 37.75 / 3 = 12.583333. sum(ID) is
  // 1+2+3+4 = 10.
  EXPECT_EQ(row[0], "37.75");  // decimal(38,2), not a float
  EXPECT_EQ(row[1], "2024-03-04");
  EXPECT_EQ(row[2], "Ann");
  EXPECT_EQ(row[3], "12.583333");
  EXPECT_EQ(row[4], "10");
  // max over a date column keeps the date type.
  EXPECT_EQ(results[0].Types[1], SQL_TYPE_DATE);
}

TEST_F(SqlTest, CountOverDerivedTable) {
  EXPECT_EQ(c_->Scalar("select count(1) from (select * from [dbo].[Orders]) a"), "4");
  // IDs 2, 3 and 4 are greater than 1, which gives 3.
  EXPECT_EQ(c_->Scalar("select count_big(*) from (select ID from Orders where ID > 1) a"), "3");
}

TEST_F(SqlTest, OrderByInDerivedTableWithoutTopIsError1033) {
  std::string message;
  EXPECT_EQ(ErrorNumber(*c_, "select count(1) from (select * from Orders order by ID) a", &message), 1033);
  EXPECT_NE(message.find("The ORDER BY clause is invalid in views, inline functions, derived tables, "
                         "subqueries, and common table expressions, unless TOP, OFFSET or FOR XML is also "
                         "specified."),
            std::string::npos)
      << message;
  // With TOP or OFFSET it is fine, and at the outer level always.
  EXPECT_EQ(c_->Scalar("select count(1) from (select top 3 * from Orders order by ID) a"), "3");
  // offset 1 rows skips one of the 4 orders, which leaves 3.
  EXPECT_EQ(c_->Scalar("select count(1) from (select * from Orders order by ID offset 1 rows) a"), "3");
  EXPECT_EQ(c_->Query("select * from Orders order by ID").size(), 4u);
}

TEST_F(SqlTest, VariablesDeclaredAndSet) {
  // @min stays 1 after += 0, and the only match with ID > 1 named Bob is ID 2.
  auto rows = c_->Query("declare @min int = 1, @name nvarchar(20); set @name = N'Bob'; set @min += 0; "
                        "select ID from Orders where ID > @min and Customer = @name");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "2");
  // An undeclared variable gives error 137.
  EXPECT_EQ(ErrorNumber(*c_, "select @undeclared"), 137);
}

TEST_F(SqlTest, SetOptionsAreAccepted) {
  // These SET statements have no separators between them. Only the final select's single row is
  // checked.
  auto results = c_->Execute("SET TEXTSIZE 2147483647 SET ANSI_NULLS ON SET QUOTED_IDENTIFIER ON "
                             "SET ANSI_WARNINGS ON SET DATEFORMAT ymd SET TRANSACTION ISOLATION LEVEL READ COMMITTED "
                             "select 1");
  EXPECT_EQ(results.back().Rows.size(), 1u);
}

TEST_F(SqlTest, RowCountLimitsResults) {
  // The rowcount setting persists in the session, so the second batch must set it back to 0 to see
  // all 4 rows.
  EXPECT_EQ(c_->Execute("set rowcount 2; select ID from Orders").back().Rows.size(), 2u);
  EXPECT_EQ(c_->Execute("set rowcount 0; select ID from Orders").back().Rows.size(), 4u);
}

TEST_F(SqlTest, FmtOnlyGivesMetadataWithoutRows) {
  // The FMTONLY batch may return other column-less results, so the loop looks for the two-column
  // one and requires it to be empty.
  auto results = c_->Execute("SET FMTONLY ON select ID, Customer from Orders SET FMTONLY OFF");
  bool found = false;
  for (const auto& r : results) {
    if (r.Columns.size() == 2) {
      found = true;
      EXPECT_EQ(r.Columns[1], "Customer");
      EXPECT_TRUE(r.Rows.empty());
    }
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(c_->Query("select ID from Orders").size(), 4u);  // FMTONLY is off again
}

TEST_F(SqlTest, UseSwitchesDatabase) {
  // USE holds for the rest of the session, as the db_name check on the next line shows.
  EXPECT_EQ(c_->Scalar("use Archive; select count(*) from Orders"), "2");
  EXPECT_EQ(c_->Scalar("select db_name()"), "Archive");
  std::string message;
  // An unknown database gives error 911, and the test then switches back to Sales explicitly.
  EXPECT_EQ(ErrorNumber(*c_, "use NoSuchDb", &message), 911);
  c_->Execute("use Sales");
  EXPECT_EQ(c_->Scalar("select count(*) from Orders"), "4");
}

TEST_F(SqlTest, ErrorsCarrySqlServerNumbers) {
  struct TCase {
    const char* Sql;
    long Number;
    const char* Text;
  };
  const TCase cases[] = {
      {"select * from NoSuchTable", 208, "Invalid object name 'NoSuchTable'."},
      {"select NoSuchColumn from Orders", 207, "Invalid column name 'NoSuchColumn'."},
      {"select * from Orders where", 102, "Incorrect syntax"},
      {"select 'unclosed", 105, "Unclosed quotation mark"},
      {"exec sp_who", 2812, "Could not find stored procedure 'sp_who'."},
      {"exec sp_executesql N'select * from Nope'", 208, "Invalid object name 'Nope'."},
      // A schema name cannot lead outside the database's folder.
      {"select * from Archive.[../Sales/dbo].Orders", 208, "Invalid object name"},
      {"attach database '/tmp/x.sqlite' as x", 50000, "does not support ATTACH"},
  };
  for (const auto& tc : cases) {
    std::string message;
    // A batch that succeeds gives 0, which fails the number check and also leaves the message
    // empty.
    EXPECT_EQ(ErrorNumber(*c_, tc.Sql, &message), tc.Number) << tc.Sql << " -> " << message;
    EXPECT_NE(message.find(tc.Text), std::string::npos) << message;
  }
  // The connection survives every error.
  EXPECT_EQ(c_->Scalar("select count(*) from Orders"), "4");
}

TEST_F(SqlTest, ChangesReportRowCountsAndPersist) {
  // Scratch is created straight in SQLite rather than through the server. IF NOT EXISTS lets this
  // run even if the table is left over.
  server_->ExecSqlite("Sales", "dbo", "CREATE TABLE IF NOT EXISTS Scratch(ID int, Name nvarchar(10));");
  // The counts are 2 inserted, 1 updated and 1 deleted.
  auto results = c_->Execute("insert into Scratch values (1, N'a'), (2, N'b'); update Scratch set Name = 'c' where ID = 2; "
                             "delete from Scratch where ID = 1");
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].RowCount, 2);
  EXPECT_EQ(results[1].RowCount, 1);
  EXPECT_EQ(results[2].RowCount, 1);
  // A second session reads "c", which shows the changes were committed and are visible outside the
  // session that made them.
  TOdbcConnection other(server_->OdbcConnectionString("Sales"));
  EXPECT_EQ(other.Scalar("select Name from Scratch"), "c");
  // The rollback undoes the delete, so the other session still counts 1 row.
  c_->Execute("begin transaction; delete from Scratch; rollback");
  EXPECT_EQ(other.Scalar("select count(*) from Scratch"), "1");
  c_->Execute("drop table Scratch");
}

TEST_F(SqlTest, TemporaryTablesLiveInTheSession) {
  // The temporary table is created and filled in one batch, and a later batch on the same
  // connection still reads it.
  EXPECT_EQ(c_->Scalar("create table #work(a int, b nvarchar(10)); insert into #work values (1, N'x'), (2, N'y');"
                       " select count(*) from #work"),
            "2");
  EXPECT_EQ(c_->Scalar("select b from #work where a = 2"), "y");
  TOdbcConnection other(server_->OdbcConnectionString("Sales"));
  std::string message;
  // The other session cannot see #work, so it gets error 208.
  EXPECT_EQ(ErrorNumber(other, "select * from #work", &message), 208) << message;
  c_->Execute("drop table #work");
}

TEST_F(SqlTest, StatementsSplitWithoutSemicolons) {
  c_->Execute("create table Split(ID int, Name nvarchar(40))");
  // Five statements are given with no separators. The insert-select copies IDs 1 and 2, the update
  // changes ID 1, and the insert adds 9. The select then returns IDs 2 and 9, and the delete
  // removes all 3 rows.
  auto results = c_->Execute(
      "insert into Split select ID, Customer from Orders where ID < 3 "
      "update Split set Name = N'x' where ID = 1 "
      "insert into Split (ID, Name) values (9, 'nine') "
      "select ID, Name from Split where ID in (select ID from Split where ID > 1) order by ID "
      "delete from Split");
  ASSERT_EQ(results.size(), 5u);
  EXPECT_EQ(results[0].RowCount, 2);
  EXPECT_EQ(results[1].RowCount, 1);
  EXPECT_EQ(results[2].RowCount, 1);
  EXPECT_EQ(results[3].Rows, (std::vector<TRow>{{"2", "Bob"}, {"9", "nine"}}));
  EXPECT_EQ(results[4].RowCount, 3);
  c_->Execute("drop table Split");
}

}  // namespace
}  // namespace rowspill::test
