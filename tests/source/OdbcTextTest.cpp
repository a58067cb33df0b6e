/*
 * Unit tests, with no database, for the ODBC layer's text helpers: splitting a script at GO lines,
 * wrapping one select so its rows can be counted, judging whether a batch may be run again,
 * formatting values into a fixed buffer, building connection strings, and building catalog SQL
 * with quoted literals. Each helper is called directly and its output is compared with an exact
 * string. The format functions write into a buffer of kFormatBufferSize and return a length, which
 * the tests turn into std::string(buf, n).
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/Errors.h"
#include "odbc/OdbcCatalog.h"
#include "odbc/OdbcConnection.h"
#include "odbc/OdbcFormat.h"
#include "odbc/SqlText.h"

namespace rowspill::odbc {
namespace {

// GO counts only when it stands alone on a line, in any case and with surrounding spaces, and
// never inside a comment or string; the GO line itself is dropped, the empty batches between or
// after GO lines are dropped, and CRLF line ends stay in the batch text.
TEST(SqlText, SplitsOnlyAtGoLines) {
  auto b = SplitBatches("declare @a int\nset @a = 1\nselect @a\ngo\n  GO  \nselect 'go'\n/* \ngo\n */ select 2\r\nGo\r\n");
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0], "declare @a int\nset @a = 1\nselect @a\n");
  EXPECT_EQ(b[1], "select 'go'\n/* \ngo\n */ select 2\r\n");
  EXPECT_EQ(SplitBatches("select 1; select 2").size(), 1u);
  EXPECT_EQ(SplitBatches("select 'a\ngo\nb'").size(), 1u);
  // A batch holding only whitespace and a comment is dropped, which leaves no batches at all.
  EXPECT_TRUE(SplitBatches("  \n-- only a comment\nGO\n").empty());
  // The go inside a line comment and the label that merely starts with go split nothing, so the
  // input comes back unchanged as one batch.
  EXPECT_EQ(SplitBatches("select 1 -- go\ngoto_label:")[0], "select 1 -- go\ngoto_label:");
}

TEST(SqlText, WrapsSingleSelectsAndDropsTopLevelOrderBy) {
  // The newline before the closing parenthesis keeps a trailing -- comment in the statement from
  // commenting out that parenthesis.
  EXPECT_EQ(WrapCountStatement("select * from t"), "select count(*) from (select * from t\n) rowspill_count");
  // A top-level ORDER BY and the trailing semicolon are removed, because a derived table cannot
  // hold them; the inner text otherwise keeps its own case.
  EXPECT_EQ(WrapCountStatement("SELECT a FROM t ORDER BY a;"), "select count(*) from (SELECT a FROM t\n) rowspill_count");
  // ORDER BY inside a subquery or with TOP stays.
  EXPECT_EQ(WrapCountStatement("select top 5 a from t order by a"),
            "select count(*) from (select top 5 a from t order by a\n) rowspill_count");
  EXPECT_EQ(WrapCountStatement("select a from (select top 1 a from t order by a) x"),
            "select count(*) from (select a from (select top 1 a from t order by a) x\n) rowspill_count");
  // ORDER BY inside a string literal is not taken for the keyword, so nothing is removed.
  EXPECT_EQ(WrapCountStatement("select 'order by' from t"), "select count(*) from (select 'order by' from t\n) rowspill_count");
}

// An empty string is the refusal: variables, several statements, SELECT INTO, a CTE, FOR XML,
// OPTION, DML and empty input all get one.
TEST(SqlText, RefusesWhatADerivedTableCannotHold) {
  for (const char* sql : {"declare @a int select @a", "select 1; select 2", "select * into x from t",
                          "with c as (select 1 a) select * from c", "select * from t for xml auto",
                          "select * from t option (maxdop 1)", "update t set a = 1", ""}) {
    EXPECT_EQ(WrapCountStatement(sql), "") << sql;
  }
}

// Keywords in string literals, bracketed names and comments are ignored, and a DECLARE is allowed;
// INSERT, SELECT INTO and EXEC make a batch unsafe to repeat.
TEST(SqlText, RepeatSafety) {
  EXPECT_TRUE(IsSafeToRepeat("declare @a int = 1\nselect * from t where a = @a"));
  EXPECT_TRUE(IsSafeToRepeat("select 'insert' as [update] from t -- delete"));
  EXPECT_FALSE(IsSafeToRepeat("insert into log values (1)\nselect * from t"));
  EXPECT_FALSE(IsSafeToRepeat("select * into copy from t"));
  EXPECT_FALSE(IsSafeToRepeat("EXEC sp_who"));
}

TEST(OdbcFormat, NumbersAndDates) {
  char buf[kFormatBufferSize];
  auto s = [&](size_t n) { return std::string(buf, n); };
  // The minimum is written as -9223372036854775807LL - 1 because the literal 9223372036854775808
  // does not fit in a long long.
  EXPECT_EQ(s(FormatInt64(buf, -9223372036854775807LL - 1)), "-9223372036854775808");
  // Doubles get their shortest exact text, so 0.1 prints as 0.1 rather than its full binary
  // expansion, and large values switch to exponent form.
  EXPECT_EQ(s(FormatDouble(buf, 0.1)), "0.1");
  EXPECT_EQ(s(FormatDouble(buf, 1e20)), "1e+20");
  // A float is formatted at float precision; widened to a double, 0.1f would print many more
  // digits.
  EXPECT_EQ(s(FormatFloat(buf, 0.1f)), "0.1");
  EXPECT_EQ(s(FormatDate(buf, 2024, 2, 9)), "2024-02-09");
  EXPECT_EQ(s(FormatDateTime(buf, 2024, 2, 9, 7, 5, 3, 0)), "2024-02-09 07:05:03");
  // The last argument is nanoseconds and trailing zeros of the fraction are dropped: 120000000
  // gives .12, 100 gives .0000001, 1 gives .000000001, and 0 gives no fraction at all.
  EXPECT_EQ(s(FormatDateTime(buf, 2024, 2, 9, 7, 5, 3, 120000000)), "2024-02-09 07:05:03.12");
  EXPECT_EQ(s(FormatDateTime(buf, 1, 1, 1, 0, 0, 0, 100)), "0001-01-01 00:00:00.0000001");
  EXPECT_EQ(s(FormatDateTime(buf, 9999, 12, 31, 23, 59, 59, 123456789)), "9999-12-31 23:59:59.123456789");
  EXPECT_EQ(s(FormatDateTime(buf, 1970, 10, 1, 10, 0, 9, 1)), "1970-10-01 10:00:09.000000001");
  EXPECT_EQ(s(FormatDateTime(buf, 2000, 1, 1, 0, 0, 0, 999999990)), "2000-01-01 00:00:00.99999999");
  // The year's four digits are a minimum width, so a five-digit year prints in full.
  EXPECT_EQ(s(FormatDate(buf, 10000, 1, 1)), "10000-01-01");
  const uint8_t d4[8] = {0xAB, 0xCD, 0x01, 0x23, 0x45, 0x67, 0x89, 0xEF};
  // The first field gets 8 uppercase hex digits and the next two get 4 each; then come the first
  // two bytes of d4, a dash, and the remaining six bytes.
  EXPECT_EQ(s(FormatGuid(buf, 0x0A1B2C3D, 0x4E5F, 0x0607, d4)), "0A1B2C3D-4E5F-0607-ABCD-0123456789EF");
  // The explicit length of 4 keeps the leading zero byte in the input; each byte becomes two
  // uppercase hex digits.
  EXPECT_EQ(s(FormatHex(buf, std::string("\x00\x0A\xFF\x10", 4))), "000AFF10");
}

// The fraction is padded to the column scale and a bare point gets a leading zero, so -.5 at scale
// 4 becomes -0.5000 and scale 0 leaves an integer alone.
TEST(OdbcFormat, DecimalTextGetsTheColumnScale) {
  char buf[kFormatBufferSize];
  struct Case {
    const char* in;
    int scale;
    const char* out;
  } cases[] = {{"12.5", 2, "12.50"}, {".5", 2, "0.50"},   {"-.5", 4, "-0.5000"}, {"12", 0, "12"},
               {"12", 2, "12.00"},   {"-3.25", 2, "-3.25"}, {"0", 2, "0.00"}};
  for (const Case& c : cases) EXPECT_EQ(std::string(buf, NormalizeDecimal(buf, c.in, c.scale)), c.out) << c.in;
}

// Only trailing zeros of the fraction go, along with the point when nothing is left, and a
// time-zone offset after the fraction is kept.
TEST(OdbcFormat, TemporalTextLosesOnlyTrailingZeros) {
  char buf[kFormatBufferSize];
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"03:04:05.0000000", "03:04:05"},
               {"03:04:05.1230000", "03:04:05.123"},
               {"03:04:05", "03:04:05"},
               {"2020-01-02 03:04:05.0000000 +01:00", "2020-01-02 03:04:05 +01:00"},
               {"2020-01-02 03:04:05.5000000 -08:30", "2020-01-02 03:04:05.5 -08:30"}};
  for (const Case& c : cases)
    EXPECT_EQ(std::string(buf, NormalizeTemporalText(buf, c.in)), c.out) << c.in;
}

// The attributes come in a fixed order: Driver, Server, Port, Database, UID and PWD, then the
// fixed TDS settings. A password holding ; or braces is wrapped in braces.
TEST(OdbcConnectionString, BracesValuesThatCouldAddAttributes) {
  TConnectParams p;
  p.Server = "db1";
  p.Port = 1444;
  p.Database = "sales";
  p.User = "sa";
  p.Password = "x;Driver={evil}";
  // FreeTDS ends a braced value at the "}" before ";" and keeps inner
  // braces as they are; the standard form doubles them.
  EXPECT_EQ(BuildConnectionString(p),
            "Driver=FreeTDS;Server=db1;Port=1444;Database=sales;UID=sa;PWD={x;Driver={evil}};"
            "TDS_Version=7.4;ClientCharset=UTF-8;PacketSize=32767;");
  p.Driver = "ODBC Driver 18 for SQL Server";
  // In the standard form the inner closing brace is doubled, so {evil} becomes {evil}} and the
  // closing brace of the value follows it, ending in three braces.
  EXPECT_NE(BuildConnectionString(p).find(";PWD={x;Driver={evil}}};"), std::string::npos);
  // That driver takes the packet size as a connection attribute instead.
  EXPECT_EQ(BuildConnectionString(p).find("PacketSize"), std::string::npos);
  p.Driver = "FreeTDS";
  p.Server = "host\\SQLEXPRESS";
  p.IntegratedSecurity = true;
  // With integrated security UID and PWD are left out, and with a named instance in Server the
  // Port is left out even though it is still set.
  EXPECT_EQ(BuildConnectionString(p),
            "Driver=FreeTDS;Server=host\\SQLEXPRESS;Database=sales;TDS_Version=7.4;ClientCharset=UTF-8;"
            "PacketSize=32767;");
  // A PacketSize of 0 drops the attribute for FreeTDS as well.
  p.PacketSize = 0;
  EXPECT_EQ(BuildConnectionString(p).find("PacketSize"), std::string::npos);
  p.Driver = "ODBC Driver 18 for SQL Server";
  EXPECT_NE(BuildConnectionString(p).find("Trusted_Connection=yes;"), std::string::npos);
}

// SqlNString doubles quotes and adds the N prefix, and CatalogSql puts filter values only into
// such literals, so the injected text stays inside one. A filter with an empty value adds no
// condition, while an unknown catalog name or filter column throws EDatabaseError.
TEST(OdbcCatalog, NamesOnlyAsDoubledLiterals) {
  EXPECT_EQ(SqlNString("O'Neil"), "N'O''Neil'");
  std::string sql = CatalogSql("Tables", {{"TABLE_SCHEMA", "x' or 1=1 --"}, {"TABLE_TYPE", ""}});
  EXPECT_NE(sql.find("TABLE_SCHEMA = N'x'' or 1=1 --'"), std::string::npos);
  EXPECT_EQ(sql.find("TABLE_TYPE ="), std::string::npos);
  EXPECT_THROW(CatalogSql("Procedures", {}), EDatabaseError);
  EXPECT_THROW(CatalogSql("Tables", {{"OWNER", "x"}}), EDatabaseError);
}

}  // namespace
}  // namespace rowspill::odbc
