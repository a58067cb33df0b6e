// The catalogue statements the product sends (database list, schemas,
// column types, indexes, identity columns) describe the tables exactly as
// they are declared in SQLite.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "OdbcClient.h"
#include "support/SampleServer.h"

namespace rowspill::test {
namespace {

// Fixture for the whole suite. One server, created before any test, holds database Shop (schemas
// dbo and sales) and database Other. Each test then gets a fresh ODBC connection to Shop.
class CatalogTest : public ::testing::Test {
 protected:
  // All declarations are written before Start. The expectations below come straight from these
  // statements: four tables and views in Shop, seven Orders columns, and three Orders indexes.
  static void SetUpTestSuite() {
    server_ = new SampleServer();
    server_->ExecSqlite("Shop", "dbo",
                        "CREATE TABLE Orders(ID int IDENTITY(1,1) NOT NULL, Code varchar(10) NOT NULL DEFAULT 'X',"
                        " Title nvarchar(max), Price decimal(12,3) DEFAULT 0, Made datetime2(3), Pic varbinary(max),"
                        " Qty smallint, PRIMARY KEY (ID));"
                        "CREATE UNIQUE INDEX UX_Orders_Code ON Orders(Code);"
                        "CREATE INDEX IX_Orders_Made_Qty ON Orders(Made, Qty);"
                        "CREATE TABLE Notes(N int);"
                        "CREATE VIEW BigOrders AS SELECT ID, Price FROM Orders WHERE Price > 100;");
    // Regions is in schema sales of the same database Shop. That is why TablesAndViews counts it
    // with the dbo objects, while Other's table T is not counted.
    server_->ExecSqlite("Shop", "sales", "CREATE TABLE Regions(RegionID int PRIMARY KEY, Name nchar(8));");
    // Other only has to exist so that DatabaseList finds its name.
    server_->ExecSqlite("Other", "dbo", "CREATE TABLE T(a int);");
    server_->Start();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  // Each test opens its own connection to Shop, so unqualified names such as Orders or Fresh
  // resolve against Shop.
  void SetUp() override { c_ = std::make_unique<TOdbcConnection>(server_->OdbcConnectionString("Shop")); }

  // Takes one column from every row as plain text, with SQL NULL turned into <NULL>, so whole
  // columns compare as string vectors. row.at throws if index is past a row's end.
  static std::vector<std::string> Column(const std::vector<TRow>& rows, size_t index) {
    std::vector<std::string> r;
    for (const auto& row : rows) r.push_back(row.at(index).value_or("<NULL>"));
    return r;
  }

  static SampleServer* server_;
  std::unique_ptr<TOdbcConnection> c_;
};

// Set in SetUpTestSuite and deleted in TearDownTestSuite, so one server serves every test of the
// suite.
SampleServer* CatalogTest::server_ = nullptr;

TEST_F(CatalogTest, DatabaseList) {
  // The system database master must be listed alongside the two declared databases.
  auto results = c_->Execute("SELECT name AS DATABASENAME FROM master.dbo.sysdatabases");
  ASSERT_EQ(results[0].Columns.at(0), "DATABASENAME");
  auto names = Column(results[0].Rows, 0);
  EXPECT_NE(std::find(names.begin(), names.end(), "master"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "Shop"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "Other"), names.end());
}

TEST_F(CatalogTest, SchemasWithoutDatabaseRoles) {
  auto names = Column(c_->Query("select SCHEMA_NAME from INFORMATION_SCHEMA.SCHEMATA where left(schema_name,3)<>'db_'"), 0);
  for (const char* expected : {"dbo", "sales", "guest", "INFORMATION_SCHEMA", "sys"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
  }
  // rfind("db_", 0) returns 0 only when a name starts with db_, so no role schema may slip past
  // the filter.
  for (const auto& n : names) EXPECT_NE(n.rfind("db_", 0), 0u) << n;
}

TEST_F(CatalogTest, TablesAndViews) {
  auto rows = c_->Query("select TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE from INFORMATION_SCHEMA.TABLES order by TABLE_SCHEMA, TABLE_NAME");
  // Ordered by schema and then name: dbo comes before sales, and within dbo the order is
  // BigOrders, Notes, Orders.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (TRow{"dbo", "BigOrders", "VIEW"}));
  EXPECT_EQ(rows[1], (TRow{"dbo", "Notes", "BASE TABLE"}));
  EXPECT_EQ(rows[2], (TRow{"dbo", "Orders", "BASE TABLE"}));
  EXPECT_EQ(rows[3], (TRow{"sales", "Regions", "BASE TABLE"}));
}

TEST_F(CatalogTest, ColumnsAsDeclared) {
  auto rows = c_->Query(
      "SELECT COLUMN_NAME, DATA_TYPE, COLUMN_DEFAULT, IS_NULLABLE, NUMERIC_PRECISION, NUMERIC_SCALE, "
      "CHARACTER_MAXIMUM_LENGTH FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA='dbo' and TABLE_NAME ='Orders'");
  // Values follow SQL Server's catalogue conventions: defaults are wrapped in parentheses ('X'
  // becomes ('X'), 0 becomes ((0))), (max) types report length -1, int reports precision 10 and
  // smallint 5, and facets that don't apply are NULL. The query has no ORDER BY, so the expected
  // order is the declaration order.
  const std::vector<TRow> expected = {
      {"ID", "int", std::nullopt, "NO", "10", "0", std::nullopt},
      {"Code", "varchar", "('X')", "NO", std::nullopt, std::nullopt, "10"},
      {"Title", "nvarchar", std::nullopt, "YES", std::nullopt, std::nullopt, "-1"},
      {"Price", "decimal", "((0))", "YES", "12", "3", std::nullopt},
      {"Made", "datetime2", std::nullopt, "YES", std::nullopt, std::nullopt, std::nullopt},
      {"Pic", "varbinary", std::nullopt, "YES", std::nullopt, std::nullopt, "-1"},
      {"Qty", "smallint", std::nullopt, "YES", "5", "0", std::nullopt},
  };
  EXPECT_EQ(rows, expected);
}

TEST_F(CatalogTest, IndexesAndPrimaryKey) {
  // The join gives one row per index column, so the two-column IX_Orders_Made_Qty yields two rows.
  // The primary key is expected as PK_Orders even though CREATE TABLE gives it no name.
  auto rows = c_->Query(
      "select i.is_unique,i.is_primary_key, i.name as IndexName, o.name as TableName,  co.[name] as ColumnName "
      "from sys.indexes i  join sys.objects o on i.object_id = o.object_id join sys.schemas s on s.schema_id = "
      "o.schema_id join sys.index_columns ic on ic.object_id = i.object_id  and ic.index_id = i.index_id join "
      "sys.columns co on co.object_id = i.object_id  and co.column_id = ic.column_id where ic.is_included_column = "
      "0 and s.name='dbo' and o.name='Orders'");
  // Sorted because the query has no ORDER BY. Rows compare element by element, so they order by
  // is_unique, then is_primary_key, then index name; ("1","0",UX…) comes before ("1","1",PK…),
  // which gives the expected sequence.
  std::sort(rows.begin(), rows.end());
  const std::vector<TRow> expected = {
      {"0", "0", "IX_Orders_Made_Qty", "Orders", "Made"},
      {"0", "0", "IX_Orders_Made_Qty", "Orders", "Qty"},
      {"1", "0", "UX_Orders_Code", "Orders", "Code"},
      {"1", "1", "PK_Orders", "Orders", "ID"},
  };
  EXPECT_EQ(rows, expected);
}

TEST_F(CatalogTest, IdentityColumns) {
  auto rows = c_->Query(
      "select c.name as column_name from sys.objects o inner join sys.columns c on o.object_id = c.object_id "
      "join sys.schemas s on s.schema_id = o.schema_id where c.is_identity = 1 and s.name='dbo' and o.name='Orders'");
  // Only ID is declared IDENTITY(1,1), so exactly one row comes back.
  EXPECT_EQ(rows, (std::vector<TRow>{{"ID"}}));
}

TEST_F(CatalogTest, NamesMatchWithoutRegardToCase) {
  // Schema and table are written in a different case than declared ('DBO', 'orders'), and must
  // still match all seven Orders columns.
  EXPECT_EQ(c_->Scalar("select count(*) from INFORMATION_SCHEMA.COLUMNS where TABLE_SCHEMA='DBO' and TABLE_NAME='orders'"),
            "7");
}

TEST_F(CatalogTest, OtherSchemaAndNewTablesAreSeen) {
  auto rows = c_->Query("SELECT COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH FROM INFORMATION_SCHEMA.COLUMNS "
                        "WHERE TABLE_SCHEMA='sales' and TABLE_NAME ='Regions'");
  // nchar(8) reports its declared length 8, and int has no character length.
  EXPECT_EQ(rows, (std::vector<TRow>{{"RegionID", "int", std::nullopt}, {"Name", "nchar", "8"}}));
  // Created through the live connection after Start, then dropped again so that other tests
  // counting Shop's tables still see four.
  c_->Execute("create table Fresh(x bigint)");
  EXPECT_EQ(c_->Scalar("select count(*) from INFORMATION_SCHEMA.TABLES where TABLE_NAME = 'Fresh'"), "1");
  c_->Execute("drop table Fresh");
}

TEST_F(CatalogTest, OdbcCatalogueFunctions) {
  // SQLTables: TABLE_CAT, TABLE_SCHEM, TABLE_NAME, TABLE_TYPE, REMARKS.
  auto tables = c_->Tables("dbo", "'TABLE'");
  EXPECT_EQ(Column(tables, 2), (std::vector<std::string>{"Notes", "Orders"}));
  auto views = c_->Tables("dbo", "'VIEW'");
  EXPECT_EQ(Column(views, 2), (std::vector<std::string>{"BigOrders"}));
  // SQLColumns: COLUMN_NAME is column 4, TYPE_NAME 6, NULLABLE 11.
  auto columns = c_->Columns("dbo", "Orders");
  ASSERT_EQ(columns.size(), 7u);
  // Indexes here are zero-based. So 3 is COLUMN_NAME (ODBC column 4), 5 is TYPE_NAME and 10 is
  // NULLABLE.
  EXPECT_EQ(Column(columns, 3), (std::vector<std::string>{"ID", "Code", "Title", "Price", "Made", "Pic", "Qty"}));
  EXPECT_EQ(columns[3][5], "decimal");
  // NULLABLE is 0 for ID, which is declared NOT NULL, and 1 for Qty, which has no constraint.
  EXPECT_EQ(columns[0][10], "0");
  EXPECT_EQ(columns[6][10], "1");
  auto keys = c_->PrimaryKeys("dbo", "Orders");
  ASSERT_EQ(keys.size(), 1u);
  // Index 3 is COLUMN_NAME, the fourth column of the SQLPrimaryKeys result.
  EXPECT_EQ(keys[0][3], "ID");
}

TEST_F(CatalogTest, ServerVersionBannerParses) {
  // The banner of SQL Server 2019 names no plain year before its dash.
  const std::string banner = *c_->Scalar("select @@version");
  // after points just past the product name, and substr runs up to the first dash after it. For
  // example, "Microsoft SQL Server 2019 (RTM) - …" yields " 2019 (RTM) ", spaces included.
  const size_t after = banner.find("Microsoft SQL Server") + std::string("Microsoft SQL Server").size();
  EXPECT_EQ(banner.substr(after, banner.find('-', after) - after), " 2019 (RTM) ");
}

// The catalogue is shared between connections while the declarations stay
// the same; a new connection still sees every change, also a schema file
// replaced by one whose own change counter happens to be the same.
TEST_F(CatalogTest, NewConnectionsSeeChangedDeclarations) {
  // Each call opens a new connection to database Cache, so every call is a fresh connection
  // reading the catalogue.
  auto columnsOfT = [&] {
    TOdbcConnection c(server_->OdbcConnectionString("Cache"));
    return Column(c.Query("SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME='T' "
                          "ORDER BY ORDINAL_POSITION"),
                  0);
  };
  // Cache is declared after the server started. The two identical calls check that unchanged
  // declarations answer the same way twice.
  server_->ExecSqlite("Cache", "dbo", "CREATE TABLE T(a int);");
  EXPECT_EQ(columnsOfT(), (std::vector<std::string>{"a"}));
  EXPECT_EQ(columnsOfT(), (std::vector<std::string>{"a"}));

  // Removing DataDir()/Cache/dbo.sqlite first means the next ExecSqlite writes a new file
  // declaring a different T. This is the replaced-file case described above, and a new connection
  // must report column b, not a.
  std::filesystem::remove(std::filesystem::path(server_->DataDir()) / "Cache" / "dbo.sqlite");
  server_->ExecSqlite("Cache", "dbo", "CREATE TABLE T(b nvarchar(5));");
  EXPECT_EQ(columnsOfT(), (std::vector<std::string>{"b"}));

  // An in-place change to the existing file must show up too: T now has c after b.
  server_->ExecSqlite("Cache", "dbo", "ALTER TABLE T ADD c int;");
  EXPECT_EQ(columnsOfT(), (std::vector<std::string>{"b", "c"}));
}

}  // namespace
}  // namespace rowspill::test
