// Wide character columns (nchar, nvarchar, nvarchar(max), ntext) are read as
// UTF-16 and made UTF-8 by the layer itself: every character must come out
// as the server holds it, bound in blocks or read in pieces.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "DBFixture.h"
#include "odbc/OdbcFormat.h"
#include "odbc/OdbcQuery.h"

namespace rowspill::test {
namespace {

// Every BMP character but NUL and the surrogates, in rows of 1000, in a
// bounded and a max column; one row holding all of them at once; and
// every 7th character beyond the BMP, whole, in one long value.
const char* kCharacters =
    "CREATE TABLE Chars(id int PRIMARY KEY, short nvarchar(1000), long nvarchar(-1), fixed nchar(1000));"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 65535),"
    " c(i) AS (SELECT i FROM n WHERE i NOT BETWEEN 55296 AND 57343)"
    " INSERT INTO Chars SELECT i / 1000, group_concat(char(i), ''), group_concat(char(i), ''),"
    " group_concat(char(i), '') FROM c GROUP BY i / 1000;"
    "INSERT INTO Chars(id, long) SELECT 1000, group_concat(short, '') FROM (SELECT short FROM Chars ORDER BY id);"
    "WITH RECURSIVE n(i) AS (SELECT 65536 UNION ALL SELECT i + 7 FROM n WHERE i + 7 <= 1114111)"
    " INSERT INTO Chars(id, long) SELECT 1001, group_concat(char(i), '') FROM n;";

class WideTextTest : public DBFixture {
 protected:
  // id -> the value of `column` the reader hands out, "<NULL>" for NULL.
  std::map<int, std::string> Read(const std::string& column, const std::string& table, int fetchRows) {
    odbc::TOdbcQuery q(&Connection.Odbc());
    q.SetFetchRows(fetchRows);
    q.SQL = "select id, " + column + " from " + table + " order by id";
    q.Open();
    std::map<int, std::string> values;
    for (; q.Active() && !q.Eof(); q.Next())
      values[std::stoi(std::string(q.AsText(0)))] = q.IsNull(1) ? "<NULL>" : std::string(q.AsText(1));
    return values;
  }
  std::string Stored(const std::string& column, const std::string& table, int id) {
    return Server.QuerySqlite("Sales", "dbo",
                              "SELECT " + column + " FROM " + table + " WHERE id = " + std::to_string(id));
  }
};

TEST_F(WideTextTest, EveryCharacterArrivesAsTheServerHoldsIt) {
  StartWith(kCharacters);
  for (const char* column : {"short", "long", "fixed"}) {
    for (int fetchRows : {1, 50}) {
      auto values = Read(column, "Chars", fetchRows);
      // Rows 0 to 65 but 56 (all surrogates), 1000 and 1001.
      ASSERT_EQ(values.size(), 67u) << column;
      for (const auto& [id, text] : values) {
        std::string stored = Stored(column, "Chars", id);
        if (stored.empty()) {
          EXPECT_EQ(text, "<NULL>") << column << " " << id;
          continue;
        }
        // nchar pads to its length with blanks.
        if (std::string(column) == "fixed") stored.resize(text.size() < stored.size() ? stored.size() : text.size(), ' ');
        EXPECT_TRUE(text == stored) << column << " row " << id << ": " << text.size() << " bytes, expected "
                                    << stored.size();
      }
    }
  }
}

TEST_F(WideTextTest, LoneSurrogatesEmptyTextAndNulls) {
  // Text holding encoded surrogates reaches the client as lone UTF-16
  // surrogates; the driver's own conversion makes each a "?", and so does ours.
  StartWith(
      "CREATE TABLE Odd(id int PRIMARY KEY, short nvarchar(10), long nvarchar(-1));"
      "INSERT INTO Odd VALUES (1, CAST(X'41EDA08042' AS TEXT), CAST(X'41EDA08042' AS TEXT)),"
      " (2, CAST(X'41EDB08042' AS TEXT), CAST(X'41EDB08042' AS TEXT)),"
      " (3, CAST(X'41EDA080' AS TEXT), CAST(X'41EDA080' AS TEXT)),"
      " (4, CAST(X'EDB080EDA080' AS TEXT), CAST(X'EDB080EDA080' AS TEXT)),"
      " (5, '', ''), (6, NULL, NULL),"
      " (7, CAST(X'F09F98804100' AS TEXT), CAST(X'F09F98804100' AS TEXT));");  // a NUL character kept
  const std::map<int, std::string> expected = {
      {1, "A?B"}, {2, "A?B"}, {3, "A?"}, {4, "??"}, {5, ""}, {6, "<NULL>"}, {7, std::string("\xF0\x9F\x98\x80" "A\0", 6)}};
  for (const char* column : {"short", "long"}) {
    auto values = Read(column, "Odd", 50);
    for (const auto& [id, text] : expected) EXPECT_EQ(values[id], text) << column << " " << id;
  }
}

TEST(Utf16LeToUtf8, AsciiRunsAroundOtherCharactersAtEveryOffset) {
  // The converter takes four ASCII units at a time: a wider character at
  // each position of such a group, NUL characters and an odd last byte.
  for (size_t at = 0; at < 9; ++at) {
    std::string units, expected;
    for (size_t k = 0; k < 9; ++k) {
      if (k == at) {
        units += std::string("\xE9\x00", 2);  // é
        expected += "\xC3\xA9";
      } else {
        const char c = k == 3 ? '\0' : static_cast<char>('a' + k);
        units += c;
        units += '\0';
        expected += c;
      }
    }
    units += '\x41';  // half a unit
    std::string out(units.size() / 2 * 3, '\0');
    out.resize(odbc::Utf16LeToUtf8(out.data(), units));
    EXPECT_EQ(out, expected) << at;
  }
}

}  // namespace
}  // namespace rowspill::test
