/*
 * Tests the per-dialect SQL helpers that NewDBHelper creates from a provider name. The checks
 * cover quoting of names and catalogue names, escaping of string literals, limiting a query to N
 * rows, upsert statements, date conversion function names, type name lists, and whether a record
 * count can be taken. QuoteName leaves an already fully delimited name alone; otherwise it wraps
 * the name and doubles the closing delimiter inside. QuoteCatalogName always wraps. Dialects
 * without an upsert form, and unknown providers, raise EConvertError.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "base/Errors.h"
#include "dialects/DBHelper.h"

namespace rowspill {
namespace {

// One parameterised case: the provider name given to NewDBHelper, the raw name, and the expected
// quoted form.
struct QuoteCase {
  const char* provider;
  const char* name;
  const char* quoted;
};

// PrintTo lets gtest label a failing parameter by provider and name instead of dumping raw bytes.
void PrintTo(const QuoteCase& c, std::ostream* os) { *os << c.provider << " " << c.name; }

class QuoteNameTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteNameTest, QuotesOnlyWhatIsNotAlreadyDelimited) {
  const QuoteCase& c = GetParam();
  EXPECT_EQ(NewDBHelper(c.provider)->QuoteName(c.name), c.quoted) << c.provider << " " << c.name;
}

// "[Order Details]", "[a]]b]" and "[dbo].[Orders]" are already delimited and pass through
// unchanged. "[abc", "[a]x" and "[]" are not properly closed, so they are wrapped and every inner
// "]" is doubled: "[a]x" becomes "[[a]]x]" and "[]" becomes "[[]]]". Backticks and double quotes
// follow the same rule, and an unpaired leading double quote is doubled too.
INSTANTIATE_TEST_SUITE_P(
    AllDialects, QuoteNameTest,
    ::testing::Values(
        QuoteCase{"SQL Server", "Order", "[Order]"},
        QuoteCase{"SQL Server", "[Order Details]", "[Order Details]"},
        QuoteCase{"SQL Server", "[dbo].[Orders]", "[dbo].[Orders]"},
        QuoteCase{"SQL Server", "[a]]b]", "[a]]b]"},
        // A closing bracket inside must not end the quoted name.
        QuoteCase{"SQL Server", "a]; drop table t; --", "[a]]; drop table t; --]"},
        QuoteCase{"SQL Server", "[abc", "[[abc]"},
        QuoteCase{"SQL Server", "[a]x", "[[a]]x]"},
        QuoteCase{"SQL Server", "[]", "[[]]]"},
        QuoteCase{"SQLite", "t", "[t]"},
        QuoteCase{"Access", "t", "[t]"},
        QuoteCase{"DBF", "t", "[t]"},
        QuoteCase{"MySQL", "t", "`t`"},
        QuoteCase{"MySQL", "a`b", "`a``b`"},
        QuoteCase{"MySQL", "`a``b`", "`a``b`"},
        QuoteCase{"PostgreSQL", "t", "\"t\""},
        QuoteCase{"PostgreSQL", "a\"b", "\"a\"\"b\""},
        QuoteCase{"PostgreSQL", "\"s\".\"t\"", "\"s\".\"t\""},
        QuoteCase{"Oracle", "\"abc", "\"\"\"abc\""},
        QuoteCase{"DB2", "t", "\"t\""}));

// QualifiedName trims both parts and drops the schema and its dot when the schema is empty.
// QuoteNameList joins quoted names with commas and no spaces.
TEST(DBHelper, QualifiedNameTrimsAndSkipsEmptySchema) {
  TMsSqlDBHelper h;
  EXPECT_EQ(h.QualifiedName(" dbo ", " Orders "), "[dbo].[Orders]");
  EXPECT_EQ(h.QualifiedName("", "Orders"), "[Orders]");
  EXPECT_EQ(h.QuoteNameList({"a", "b c"}), "[a],[b c]");
}

// Names from the catalogue are names, never quoted text: always delimited.
TEST(DBHelper, CatalogNamesAreAlwaysQuoted) {
  // QuoteCatalogName never treats delimiters as already present. "[br]" is wrapped and its "]"
  // doubled into "[[br]]]", and backticks or double quotes are doubled the same way.
  const QuoteCase cases[] = {
      {"SQL Server", "br", "[br]"},       {"SQL Server", "[br]", "[[br]]]"},
      {"SQL Server", "[dbo].[t]", "[[dbo]].[t]]]"}, {"MySQL", "`a`", "```a```"},
      {"PostgreSQL", "\"t\"", "\"\"\"t\"\"\""},
  };
  for (const QuoteCase& c : cases)
    EXPECT_EQ(NewDBHelper(c.provider)->QuoteCatalogName(c.name), c.quoted) << c.provider << " " << c.name;
  TMsSqlDBHelper h;
  // QualifiedCatalogName trims each part before wrapping it, so " [s] " becomes "[[s]]]".
  EXPECT_EQ(h.QualifiedCatalogName(" [s] ", " [br] "), "[[s]]].[[br]]]");
  EXPECT_EQ(h.QuoteCatalogNameList({"[a]", "b"}), "[[a]]],[b]");
}

TEST(DBHelper, EscapeStringPerDialect) {
  // The SQL Server helper doubles single quotes, while the MySQL helper puts a backslash before
  // both quotes and backslashes.
  EXPECT_EQ(TMsSqlDBHelper().EscapeString("O'Brien"), "O''Brien");
  EXPECT_EQ(TMysqlDBHelper().EscapeString("O'Brien\\x"), "O\\'Brien\\\\x");
}

// Each dialect places the row limit where it needs it: "top N" after select, "limit N" at the end,
// or "fetch first N rows only". Oracle adds a ROWNUM condition, joined with "and" when a where
// clause exists and with "where" otherwise. DBF returns the query unchanged.
TEST(DBHelper, TopNSql) {
  EXPECT_EQ(TMsSqlDBHelper().GetTopNSql("select * from t", 10), "select top 10 * from t");
  EXPECT_EQ(TAccessDBHelper().GetTopNSql("select a from t", 3), "select top 3 a from t");
  EXPECT_EQ(TMysqlDBHelper().GetTopNSql("select * from t", 5), "select * from t limit 5");
  EXPECT_EQ(TPostgresDBHelper().GetTopNSql("select * from t", 5), "select * from t limit 5");
  EXPECT_EQ(TSqliteDBHelper().GetTopNSql("select * from t", 5), "select * from t limit 5");
  EXPECT_EQ(TOracleDBHelper().GetTopNSql("select * from t where a=1", 5), "select * from t where a=1 and ROWNUM <= 5");
  EXPECT_EQ(TOracleDBHelper().GetTopNSql("select * from t", 5), "select * from t where ROWNUM <= 5");
  EXPECT_EQ(TDB2DBHelper().GetTopNSql("select * from t", 5), "select * from t fetch first 5 rows only");
  EXPECT_EQ(TDBFDBHelper().GetTopNSql("select * from t", 5), "select * from t");
}

// Each dialect builds an upsert from value placeholders, column names and a key column. The forms
// are an if-not-exists insert or update, an insert with on-duplicate-key update of the non-key
// columns, a MERGE against dual, a CTE that inserts only when its update matched nothing, insert
// or replace, and a MERGE over a VALUES row. The SQL Server and DB2 updates also set the key
// column. Access and DBF have no upsert form and throw EConvertError.
TEST(DBHelper, UpsertStatements) {
  std::vector<std::string> cols = {"id", "name"};
  std::vector<std::string> vals = {":id", ":name"};
  EXPECT_EQ(TMsSqlDBHelper().GetUpsertSql("dbo", "t", vals, cols, "id"),
            "if not exists (select 1 from [dbo].[t] where [id]=:id)\r\n\tinsert into [dbo].[t] ([id],[name]) values "
            "(:id,:name)\r\nelse\r\n\tupdate [dbo].[t] set [id]=:id,[name]=:name where [id]=:id");
  EXPECT_EQ(TMysqlDBHelper().GetUpsertSql("", "t", {":a", ":b", ":k"}, {"a", "b", "k"}, "k"),
            "INSERT INTO `t` (`a`,`b`,`k`)\r\nVALUES (:a,:b,:k)\r\nON DUPLICATE KEY UPDATE `a`=:a,`b`=:b");
  EXPECT_EQ(TOracleDBHelper().GetUpsertSql("", "t", vals, cols, "id"),
            "MERGE INTO \"t\" USING dual ON (\"id\"=:id)\r\nWHEN MATCHED THEN UPDATE SET \"name\"=:name\r\nWHEN NOT "
            "MATCHED THEN INSERT (\"id\",\"name\")\r\nVALUES (:id,:name)");
  EXPECT_EQ(TPostgresDBHelper().GetUpsertSql("s", "t", vals, cols, "id"),
            "WITH upsert AS (UPDATE \"s\".\"t\" SET \"name\"=:name WHERE \"id\"=:id RETURNING *)\r\nINSERT INTO "
            "\"s\".\"t\" (\"id\",\"name\") SELECT :id,:name WHERE NOT EXISTS (SELECT * FROM upsert)");
  EXPECT_EQ(TSqliteDBHelper().GetUpsertSql("", "t", vals, cols, "id"),
            "INSERT OR REPLACE INTO [t] ([id],[name])\r\nVALUES (:id,:name)");
  EXPECT_EQ(TDB2DBHelper().GetUpsertSql("", "t", vals, cols, "id"),
            "MERGE INTO \"t\" AS tab\r\nUSING (VALUES\r\n\t(:id,:name)\r\n) AS merge (\"id\",\"name\")\r\nON "
            "tab.\"id\" = merge.\"id\"\r\nWHEN MATCHED THEN\r\n\tUPDATE SET "
            "tab.\"id\"=merge.\"id\",tab.\"name\"=merge.\"name\"\r\nWHEN NOT MATCHED THEN\r\n\tINSERT "
            "(\"id\",\"name\")\r\n\tVALUES (merge.\"id\",merge.\"name\")");
  EXPECT_THROW(TAccessDBHelper().GetUpsertSql("", "t", vals, cols, "id"), EConvertError);
  EXPECT_THROW(TDBFDBHelper().GetUpsertSql("", "t", vals, cols, "id"), EConvertError);
}

// GetStringToDateFunction names the conversion to use for each field type. An empty result means
// no function is used, as for ftString or for SQL Server. Blob and clob type names are display
// strings, and SQLite has none.
TEST(DBHelper, DateFunctionsAndTypeNames) {
  EXPECT_EQ(TOracleDBHelper().GetStringToDateFunction(ftDate), "to_date");
  EXPECT_EQ(TOracleDBHelper().GetStringToDateFunction(ftTimeStamp), "to_timestamp");
  EXPECT_EQ(TOracleDBHelper().GetStringToDateFunction(ftTimeStampOffset), "to_timestamp_tz");
  EXPECT_EQ(TOracleDBHelper().GetStringToDateFunction(ftString), "");
  EXPECT_EQ(TMysqlDBHelper().GetStringToDateFunction(ftDate), "str_to_date");
  EXPECT_EQ(TPostgresDBHelper().GetStringToDateFunction(ftDate), "to_timestamp");
  EXPECT_EQ(TDB2DBHelper().GetStringToDateFunction(ftDate), "TIMESTAMP_FORMAT");
  EXPECT_EQ(TMsSqlDBHelper().GetStringToDateFunction(ftDate), "");
  EXPECT_EQ(TMsSqlDBHelper().GetCurrentTimeSql(), "select getdate()");
  EXPECT_EQ(TMsSqlDBHelper().GetBlobTypeNames(), "IMAGE, VARBINARY(MAX)");
  EXPECT_EQ(TMsSqlDBHelper().GetClobTypeNames(), "[N]TEXT, [N]VARCHAR(MAX)");
  EXPECT_EQ(TSqliteDBHelper().GetBlobTypeNames(), "");
  EXPECT_EQ(TOracleDBHelper().GetCurrentTimeExpr(), "sysdate");
}

// A helper that says it needs a date function but does not override GetStringToDateFunction gets
// the base version. That version throws EConvertError naming the class returned by ClassName.
TEST(DBHelper, HelperThatNeedsADateFunctionButNamesNoneRaises) {
  struct TBare : TDBHelper {
    bool NeedStringToDateFunction() const override { return true; }
    std::string ClassName() const override { return "TBare"; }
  } bare;
  try {
    bare.GetStringToDateFunction(ftDate);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Class: TBare Should implement GetStringToDateFunction");
  }
}

// CanCountRecords takes a scalar query callback and the SQL. A subquery in the from clause or a
// pivot rules counting out, but several statements do not for SQL Server. DB2 asks the callback
// for the server version: "6.1" refuses, "11.5" allows, and a callback that throws is treated as
// allowing.
TEST(DBHelper, CanCountRecords) {
  TScalarQuery none;
  EXPECT_TRUE(TMysqlDBHelper().CanCountRecords(none, "select * from t"));
  EXPECT_FALSE(TMysqlDBHelper().CanCountRecords(none, "SELECT * from (select 1) x"));
  EXPECT_FALSE(TOracleDBHelper().CanCountRecords(none, "select * from t pivot (x)"));
  EXPECT_TRUE(TMsSqlDBHelper().CanCountRecords(none, "select 1; select 2"));
  EXPECT_FALSE(TDB2DBHelper().CanCountRecords([](const std::string&) { return std::string("6.1"); }, "q"));
  EXPECT_TRUE(TDB2DBHelper().CanCountRecords([](const std::string&) { return std::string("11.5"); }, "q"));
  EXPECT_TRUE(TDB2DBHelper().CanCountRecords(
      [](const std::string&) -> std::string { throw EDatabaseError("no such table"); }, "q"));
}

// Several spellings map to the SQL Server helper. An unknown provider throws EConvertError whose
// message names the unit and class built from the provider name.
TEST(DBHelper, LookupByProviderOrTypeName) {
  EXPECT_EQ(NewDBHelper("SQL Server")->ClassName(), "TMsSqlDBHelper");
  EXPECT_EQ(NewDBHelper("Microsoft SQL Server")->ClassName(), "TMsSqlDBHelper");
  EXPECT_EQ(NewDBHelper("MsSql")->ClassName(), "TMsSqlDBHelper");
  EXPECT_EQ(NewDBHelper("PostgreSQL")->ClassName(), "TPostgresDBHelper");
  EXPECT_EQ(NewDBHelper("MySQL")->ClassName(), "TMysqlDBHelper");
  EXPECT_EQ(NewDBHelper("SQLite")->ClassName(), "TSqliteDBHelper");
  EXPECT_EQ(NewDBHelper("DBF")->ClassName(), "TDBFDBHelper");
  EXPECT_EQ(NewDBHelper("Oracle")->ClassName(), "TOracleDBHelper");
  EXPECT_EQ(NewDBHelper("Access")->ClassName(), "TAccessDBHelper");
  EXPECT_EQ(NewDBHelper("DB2")->ClassName(), "TDB2DBHelper");
  try {
    NewDBHelper("Informix");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Can not find class type: UInformixDBHelper.TInformixDBHelper");
  }
}

}  // namespace
}  // namespace rowspill
