// Every declared SQL Server type travels in its own TDS type and reads back
// through the FreeTDS ODBC driver as the stored value; NULLs of every type
// and (max) values beyond one packet included. Run for each TDS version the
// server speaks, since the older ones get older wire types.
#include <gtest/gtest.h>

#include "OdbcClient.h"
#include "support/SampleServer.h"

namespace rowspill::test {
namespace {

// Row 1 fills every column, many at their type limits. Row 2 sets only id, so every other column
// is NULL. Row 3 holds empty values. In SQLite, hex(zeroblob(6000)) gives 12000 '0' characters,
// which makes the (max) values longer than one packet.
const char* const kAllTypesDdl =
    "CREATE TABLE AllTypes(id int PRIMARY KEY, c_bigint bigint, c_smallint smallint, c_tinyint tinyint,"
    " c_bit bit, c_dec decimal(18,2), c_num numeric(10,4), c_money money, c_smallmoney smallmoney,"
    " c_float float, c_real real, c_char char(5), c_varchar varchar(20), c_varcharmax varchar(max),"
    " c_nchar nchar(4), c_nvarchar nvarchar(30), c_nvarcharmax nvarchar(max), c_text text, c_ntext ntext,"
    " c_binary binary(4), c_varbinary varbinary(10), c_varbinarymax varbinary(max), c_image image,"
    " c_date date, c_time time(7), c_datetime datetime, c_datetime2 datetime2(7),"
    " c_smalldatetime smalldatetime, c_dto datetimeoffset(7), c_guid uniqueidentifier, c_xml xml);"
    "INSERT INTO AllTypes VALUES (1, 9223372036854775807, -32768, 255, 1, 1234567890123.78, -123.4567,"
    " 123456789.1234, -214748.3648, -2.5, 0.5, 'ab', 'café', 'long ' || hex(zeroblob(6000)), 'Zö',"
    " 'Ünïcødé ✓ 😀', 'max ✓ ' || hex(zeroblob(7000)), 'old text', 'old ntext ✓', X'01020304', X'DEADBEEF',"
    " zeroblob(9000), X'FF00', '9999-12-31', '23:59:59.9999999', '2024-05-01 13:45:30.997',"
    " '0001-01-01 00:00:00.0000001', '2079-06-06 23:59:00', '2024-05-01 13:45:00.1234567 +02:00',"
    " '6f9619ff-8b86-d011-b42d-00c04fc964ff', '<a>ü</a>');"
    "INSERT INTO AllTypes(id) VALUES (2);"
    "INSERT INTO AllTypes(id, c_varchar, c_nvarchar, c_varbinary, c_nvarcharmax, c_varcharmax, c_varbinarymax)"
    " VALUES (3, '', '', X'', '', '', X'');";

// Repeat("00", 6000) rebuilds the 12000-character hex text stored for c_varcharmax.
std::string Repeat(const std::string& s, size_t n) {
  std::string r;
  for (size_t i = 0; i < n; ++i) r += s;
  return r;
}

class TypesTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    server_.ExecSqlite("Types", "dbo", kAllTypesDdl);
    server_.Start();
  }
  std::string ConnectionString() const {
    // The test parameter selects the TDS version the driver asks for.
    return server_.OdbcConnectionString("Types") + ";TDS_Version=" + GetParam();
  }
  SampleServer server_;
};

TEST_P(TypesTest, StoredValuesReadBackExactly) {
  TOdbcConnection c(ConnectionString());
  auto results = c.Execute("select * from AllTypes order by id");
  ASSERT_EQ(results.size(), 1u);
  const auto& rows = results[0].Rows;
  ASSERT_EQ(rows.size(), 3u);
  const auto& columns = results[0].Columns;
  // The lambda looks a column up by name. For an unknown name it records a failure and returns
  // NULL, so the test keeps running.
  auto value = [&](size_t row, const std::string& name) -> TCell {
    for (size_t i = 0; i < columns.size(); ++i) {
      if (columns[i] == name) return rows[row][i];
    }
    ADD_FAILURE() << "no column " << name;
    return std::nullopt;
  };
  // The plain string comparison is true for "7.3" and "7.4" only, since every version has a single
  // digit on each side.
  const bool modernDates = std::string(GetParam()) >= "7.3";
  struct TCase {
    const char* Column;
    std::string Expected;
  };
  const TCase cases[] = {
      {"c_bigint", "9223372036854775807"},
      {"c_smallint", "-32768"},
      {"c_tinyint", "255"},
      {"c_bit", "1"},
      {"c_dec", "1234567890123.78"},
      {"c_num", "-123.4567"},
      {"c_money", "123456789.1234"},
      {"c_smallmoney", "-214748.3648"},
      {"c_float", "-2.5"},
      {"c_real", "0.5"},
      {"c_char", "ab   "},
      {"c_varchar", "café"},
      {"c_varcharmax", "long " + Repeat("00", 6000)},
      {"c_nchar", "Zö  "},
      {"c_nvarchar", "Ünïcødé ✓ 😀"},
      {"c_nvarcharmax", "max ✓ " + Repeat("00", 7000)},
      {"c_text", "old text"},
      {"c_ntext", "old ntext ✓"},
      {"c_binary", "01020304"},
      {"c_varbinary", "DEADBEEF"},
      {"c_varbinarymax", Repeat("00", 9000)},
      {"c_image", "FF00"},
      {"c_date", "9999-12-31"},
      {"c_time", "23:59:59.9999999"},
      {"c_datetime", "2024-05-01 13:45:30.997"},
      {"c_datetime2", modernDates ? "1-01-01 00:00:00.0000001" : "0001-01-01 00:00:00.0000001"},
      {"c_smalldatetime", "2079-06-06 23:59:00"},
      {"c_dto", "2024-05-01 13:45:00.1234567 +02:00"},
      {"c_guid", "6F9619FF-8B86-D011-B42D-00C04FC964FF"},
      {"c_xml", "<a>ü</a>"},
  };
  // Every column is also checked in row 2, which must be NULL.
  for (const auto& tc : cases) {
    TCell v = value(0, tc.Column);
    ASSERT_TRUE(v.has_value()) << tc.Column;
    std::string got = *v;
    // Binary comes back as hex; the driver's letter case is not our concern.
    if (std::string(tc.Column).find("binary") != std::string::npos || std::string(tc.Column) == "c_image") {
      for (char& ch : got) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    EXPECT_EQ(got, tc.Expected) << tc.Column;
    EXPECT_FALSE(value(1, tc.Column).has_value()) << tc.Column << " should be NULL";
  }
  // Empty values are not NULL.
  for (const char* column : {"c_varchar", "c_nvarchar", "c_varbinary", "c_nvarcharmax", "c_varcharmax", "c_varbinarymax"}) {
    // The empty values in row 3 must read as empty strings, not as nullopt.
    EXPECT_EQ(value(2, column), std::string()) << column;
  }
}

TEST_P(TypesTest, ColumnTypesAreTheDeclaredOnes) {
  TOdbcConnection c(ConnectionString());
  // The where 1=0 clause returns the column types without any rows.
  auto results = c.Execute("select c_bigint, c_bit, c_dec, c_money, c_float, c_real, c_varchar, c_nvarchar,"
                           " c_varbinary, c_datetime, c_guid, c_date from AllTypes where 1=0");
  ASSERT_EQ(results.size(), 1u);
  const auto& t = results[0].Types;
  ASSERT_EQ(t.size(), 12u);
  EXPECT_EQ(t[0], SQL_BIGINT);
  EXPECT_EQ(t[1], SQL_BIT);
  // The driver reports exact numerics as SQL_NUMERIC/SQL_DECIMAL and float
  // as SQL_FLOAT/SQL_DOUBLE; either spelling proves the wire type.
  EXPECT_TRUE(t[2] == SQL_DECIMAL || t[2] == SQL_NUMERIC) << t[2];
  EXPECT_TRUE(t[3] == SQL_DECIMAL || t[3] == SQL_NUMERIC) << t[3];
  EXPECT_TRUE(t[4] == SQL_FLOAT || t[4] == SQL_DOUBLE) << t[4];
  EXPECT_EQ(t[5], SQL_REAL);
  EXPECT_EQ(t[6], SQL_VARCHAR);
  EXPECT_EQ(t[7], SQL_WVARCHAR);
  EXPECT_EQ(t[8], SQL_VARBINARY);
  EXPECT_EQ(t[9], SQL_TYPE_TIMESTAMP);
  EXPECT_EQ(t[10], SQL_GUID);
  // The date type is checked only from 7.3 on, since older versions get dates as text.
  if (std::string(GetParam()) >= "7.3") {
    EXPECT_EQ(t[11], SQL_TYPE_DATE);
  }
}

TEST_P(TypesTest, BadStoredValueGivesConversionError) {
  // SQLite stores 'abc' in the int column and 'not a date' in the date column as given. The error
  // therefore comes up only when the server reads these values back.
  server_.ExecSqlite("Types", "dbo", "CREATE TABLE Bad(n int, d date); INSERT INTO Bad VALUES ('abc', '2024-01-01'), (1, 'not a date');");
  TOdbcConnection c(ConnectionString());
  try {
    c.Query("select n from Bad");
    FAIL() << "no error";
  } catch (const TOdbcError& e) {
    // 245 is expected for the value that does not convert to int.
    EXPECT_EQ(e.Native, 245) << e.what();
  }
  // Clients before 7.3 get dates as text, which needs no conversion.
  if (std::string(GetParam()) >= "7.3") {
    try {
      c.Query("select d from Bad");
      FAIL() << "no error";
    } catch (const TOdbcError& e) {
      EXPECT_EQ(e.Native, 241) << e.what();
    }
  }
  // After both errors the same connection still counts 2 rows.
  EXPECT_EQ(c.Scalar("select count(*) from Bad"), "2");
}

INSTANTIATE_TEST_SUITE_P(TdsVersions, TypesTest, ::testing::Values("7.4", "7.3", "7.2", "7.1"),
                         [](const auto& info) {
                           std::string s = info.param;
                           // The dot is removed, so "7.4" becomes the test name suffix "Tds74".
                           s.erase(s.find('.'), 1);
                           return "Tds" + s;
                         });

}  // namespace
}  // namespace rowspill::test
