/*
 * Tests the database dictionary against a sample server filled from kCatalog. It covers listing
 * tables, views, schemas and databases, reporting declared column types, and describing keys,
 * indexes, identity and defaults in the table info. SetUp fills and connects the server through
 * DBFixture, then NewDBDictionary builds the dictionary on that connection. MsSql() casts it for
 * the calls only TMsSqlDBDictionary offers. Names with quotes, closing brackets or escaped bytes
 * check that names are matched literally and delimited in generated SQL. A stopped server checks
 * that catalogue errors reach the caller.
 */
#include <gtest/gtest.h>

#include "DBFixture.h"
#include "base/Errors.h"
#include "source/DBDictionary.h"

namespace rowspill::test {
namespace {

// The sample server runs these SQLite statements. They give an identity key, a unique one-column
// index, a unique two-column index, a plain index, a composite key, a table whose name holds a
// quote, one whose name is built from escaped bytes, and a view.
const char* kCatalog =
    "CREATE TABLE Orders(OrderID int IDENTITY(1,1) PRIMARY KEY, Customer nvarchar(50) NOT NULL, "
    "Note nvarchar(max), Amount decimal(18,2) DEFAULT 0, Code nchar(10), Blob varbinary(max), "
    "Raw varbinary(16), Created datetime2, Flag bit);"
    "CREATE UNIQUE INDEX UX_Orders_Customer ON Orders(Customer);"
    "CREATE UNIQUE INDEX UX_Orders_Pair ON Orders(Code, Flag);"
    "CREATE INDEX IX_Orders_Created ON Orders(Created);"
    "CREATE TABLE Lines(OrderID int NOT NULL, LineNo int NOT NULL, Qty int, PRIMARY KEY (OrderID, LineNo));"
    "CREATE TABLE [O'Brien](x int);"
    "CREATE TABLE [Gr\xC3\xB6\xC3\x9F" "e](Ma\xC3\x9F int);"
    "CREATE VIEW BigOrders AS SELECT * FROM Orders WHERE Amount > 100;";

class DBDictionaryTest : public DBFixture {
 protected:
  // The dictionary is created after StartWith, so it works on a connection that is already open.
  void SetUp() override {
    StartWith(kCatalog);
    dict = NewDBDictionary(&Connection);
  }
  std::unique_ptr<TDBDictionary> dict;
  // A dynamic_cast to a reference throws std::bad_cast if the dictionary is of another type, which
  // fails the test.
  TMsSqlDBDictionary& MsSql() { return dynamic_cast<TMsSqlDBDictionary&>(*dict); }
};

TEST_F(DBDictionaryTest, ListsTablesViewsSchemasAndDatabases) {
  // Tables come back sorted by name, views are listed separately, and an unknown schema gives an
  // empty list.
  EXPECT_EQ(dict->GetTables("dbo"), TStringList({"Gr\xC3\xB6\xC3\x9F" "e", "Lines", "O'Brien", "Orders"}));
  EXPECT_EQ(dict->GetViews("dbo"), TStringList({"BigOrders"}));
  EXPECT_TRUE(dict->GetTables("nobody").Empty());
  // Role schemas such as db_owner and db_datareader are left out, while dbo and guest remain.
  TStringList schemas = dict->GetSchemas();
  EXPECT_GE(schemas.IndexOf("dbo"), 0);
  EXPECT_GE(schemas.IndexOf("guest"), 0);
  EXPECT_LT(schemas.IndexOf("db_owner"), 0);
  EXPECT_LT(schemas.IndexOf("db_datareader"), 0);
  EXPECT_GE(MsSql().GetDatabases().IndexOf("Sales"), 0);
  EXPECT_EQ(dict->GetDefaultSchema(), "dbo");
  // GetDBName is built as user@host:port:database.
  EXPECT_EQ(dict->GetDBName(), std::string(SampleServer::kUser) + "@127.0.0.1:" + std::to_string(Server.Port()) + ":Sales");
}

// Types are rebuilt with their sizes: max lengths read as uppercase MAX, decimals keep precision
// and scale, and plain types have no parentheses. All nine columns are listed.
TEST_F(DBDictionaryTest, DeclaredTypes) {
  TStringList types = dict->GetDBFieldTypes("dbo", "Orders");
  EXPECT_EQ(types.Values("OrderID"), "int");
  EXPECT_EQ(types.Values("Customer"), "nvarchar(50)");
  EXPECT_EQ(types.Values("Note"), "nvarchar(MAX)");
  EXPECT_EQ(types.Values("Amount"), "decimal(18,2)");
  EXPECT_EQ(types.Values("Code"), "nchar(10)");
  EXPECT_EQ(types.Values("Blob"), "varbinary(MAX)");
  EXPECT_EQ(types.Values("Raw"), "varbinary(16)");
  EXPECT_EQ(types.Values("Created"), "datetime2");
  EXPECT_EQ(types.Count(), 9);
}

// The quote in O'Brien and the escaped bytes must match literally, and a name made of quote text
// finds no table. Generated SQL wraps names in brackets and doubles any closing bracket inside.
TEST_F(DBDictionaryTest, NamesWithQuotesAreSafe) {
  EXPECT_EQ(dict->GetDBFieldTypes("dbo", "O'Brien").Values("x"), "int");
  EXPECT_EQ(dict->GetDBFieldTypes("dbo", "Gr\xC3\xB6\xC3\x9F" "e").Values("Ma\xC3\x9F"), "int");
  EXPECT_TRUE(dict->GetDBFieldTypes("dbo", "x' or '1'='1").Empty());
  EXPECT_EQ(dict->GetTableInfo("dbo", "O'Brien")->Columns, TStringList({"x"}));
  EXPECT_EQ(dict->GetSelectSql("dbo", "O'Brien"), "select * from [dbo].[O'Brien]");
  EXPECT_EQ(dict->GetDropTableSql("dbo", "a]b"), "drop table [dbo].[a]]b]");
}

// PrimaryKeys, Identities and NotNull are name=value lists using "-1" for true and "0" for false.
// Index kinds are UNIQUE or NON_UNIQUE, index columns are comma-joined in key order, and the
// primary key's own index is not counted.
TEST_F(DBDictionaryTest, TableInfoDescribesKeysIndexesAndIdentity) {
  auto info = dict->GetTableInfo("dbo", "Orders");
  EXPECT_EQ(info->Schema, "dbo");
  EXPECT_EQ(info->Table, "Orders");
  EXPECT_EQ(info->Columns,
            TStringList({"OrderID", "Customer", "Note", "Amount", "Code", "Blob", "Raw", "Created", "Flag"}));
  EXPECT_EQ(info->ColumnTypes.Values("Note"), "nvarchar(MAX)");
  EXPECT_EQ(info->NotNull.Values("Customer"), "-1");
  EXPECT_EQ(info->NotNull.Values("Note"), "0");
  EXPECT_EQ(info->PrimaryKeys, TStringList({"OrderID=-1"}));
  EXPECT_EQ(info->Identities, TStringList({"OrderID=-1"}));
  EXPECT_NE(info->Defaults.Values("Amount"), "");
  EXPECT_EQ(info->IndexKinds.Values("UX_Orders_Customer"), "UNIQUE");
  EXPECT_EQ(info->IndexKinds.Values("IX_Orders_Created"), "NON_UNIQUE");
  EXPECT_EQ(info->IndexColumns.Values("UX_Orders_Pair"), "Code,Flag");
  EXPECT_EQ(info->IndexKinds.Count(), 3);  // the primary key's index is left out

  // FromTableInfo gathers one column's flags and declared type from the lists in the table info.
  TFieldInfo f = TFieldInfo::FromTableInfo(*info, "OrderID");
  EXPECT_TRUE(f.PrimaryKey);
  EXPECT_TRUE(f.Identity);
  EXPECT_TRUE(f.NotNull);
  EXPECT_EQ(f.DBType, "int");
}

// A composite key lists both columns in key order. GetUniqueColumns returns only columns that are
// unique on their own: Customer counts, but Code and Flag under a two-column index and the plain
// index on Created do not.
TEST_F(DBDictionaryTest, CompositeKeyAndUniqueColumns) {
  auto info = dict->GetTableInfo("dbo", "Lines");
  EXPECT_EQ(info->PrimaryKeys, TStringList({"OrderID=-1", "LineNo=-1"}));
  EXPECT_TRUE(info->IndexKinds.Empty());
  TStringList unique = dict->GetUniqueColumns("dbo", "Orders");
  EXPECT_GE(unique.IndexOf("Customer"), 0) << unique.CommaText();
  EXPECT_LT(unique.IndexOf("Code"), 0) << unique.CommaText();
  EXPECT_LT(unique.IndexOf("Code,Flag"), 0) << unique.CommaText();
  EXPECT_LT(unique.IndexOf("Created"), 0) << unique.CommaText();
}

// Calling the base class method directly takes the generic catalogue route. It gives the same
// columns, types, null flags and index columns, but no primary keys.
TEST_F(DBDictionaryTest, GenericRouteReadsTheCatalogue) {
  auto info = dict->TDBDictionary::GetTableInfo("dbo", "Orders");
  EXPECT_EQ(info->Columns.Count(), 9);
  EXPECT_EQ(info->ColumnTypes.Values("Blob"), "varbinary(MAX)");
  EXPECT_EQ(info->ColumnTypes.Values("Amount"), "decimal(18,2)");
  EXPECT_EQ(info->NotNull.Values("Customer"), "-1");
  EXPECT_TRUE(info->PrimaryKeys.Empty());
  EXPECT_EQ(info->IndexColumns.Values("UX_Orders_Pair"), "Code,Flag");
}

// GetServerVersion takes a year from the server banner.
TEST_F(DBDictionaryTest, ServerVersionFromTheBanner) {
  // The sample server's banner names a year other than 2000 (or none).
  EXPECT_NE(MsSql().GetServerVersion(), 2000);
}

// With the server stopped, the catalogue query throws EDatabaseError, and afterwards the
// connection reports that it is not connected.
TEST_F(DBDictionaryTest, CatalogueErrorsReachTheCaller) {
  Server.Stop();
  EXPECT_THROW(dict->GetTables("dbo"), EDatabaseError);
  EXPECT_FALSE(Connection.Connected());
}

}  // namespace
}  // namespace rowspill::test
