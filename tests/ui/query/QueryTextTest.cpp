// The query window's text handling without a server: defined values, the
// brackets "View Table Data" drops, and the spill store of result rows.
#include <gtest/gtest.h>

#include <string>

#include "ui/query/DefinedValues.h"
#include "ui/query/ResultStore.h"
#include "ui/query/SqlForm.h"

namespace rowspill::test {
namespace {

// The DEFINE line stays in the script. Each &&name of a defined name is replaced, also inside
// quotes, and names match without regard to case, so &&A gives 1. The quoted value "x y" is used
// without its quotes. Names that are not defined, and scripts without DEFINE, are left as they
// are.
TEST(DefinedValues, ReplacesUsesOfDefinedNames) {
  struct Case {
    const char* script;
    const char* expected;
  } cases[] = {
      {"DEFINE n = 10\nselect * from t where c = &&n", "DEFINE n = 10\nselect * from t where c = 10"},
      {"DEFINE a=1 b=\"x y\"\nselect &&a, '&&b', &&A", "DEFINE a=1 b=\"x y\"\nselect 1, 'x y', 1"},
      // Names that are not defined stay as they are.
      {"DEFINE n=1\nselect &&m, &&n", "DEFINE n=1\nselect &&m, 1"},
      // Without definitions nothing changes (T-SQL's && is not touched).
      {"select 3 && 1", "select 3 && 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(TDefinedValuesParser::Substitute(c.script).toStdString(), c.expected) << c.script;
}

// The DEFINE line at the start of a line is dropped with its CR LF, while the indented lowercase
// define stays. A final DEFINE line without a line end is dropped too, leaving "select 1\n".
TEST(DefinedValues, DefinitionLinesAreNotSentToTheServer) {
  EXPECT_EQ(TDefinedValuesParser::WithoutDefinitions("DEFINE n=1\r\n  define x=2\r\nselect 1\r\n").toStdString(),
            "  define x=2\r\nselect 1\r\n");
  EXPECT_EQ(TDefinedValuesParser::WithoutDefinitions("select 1\nDEFINE n=1").toStdString(), "select 1\n");
}

// Only for MsSql does a schema in brackets lose them, and only for names like dbo or sales_2019.
// Names with a blank, a doubled bracket, punctuation, a leading digit, or the word order keep
// their brackets. The table's brackets always stay. Access text and a select of a named column are
// unchanged.
TEST(ViewTableData, BracketsGoOnlyFromARegularSchemaName) {
  struct Case {
    const char* sql;
    const char* dbType;
    const char* expected;
  } cases[] = {
      {"select * from [dbo].[Orders]", "MsSql", "select * from dbo.[Orders]"},
      {"select * from [sales_2019].[Order Lines]", "MsSql", "select * from sales_2019.[Order Lines]"},
      // Names that need their brackets keep them.
      {"select * from [my schema].[T]", "MsSql", "select * from [my schema].[T]"},
      {"select * from [a]]b].[T]", "MsSql", "select * from [a]]b].[T]"},
      {"select * from [x;drop table t--].[T]", "MsSql", "select * from [x;drop table t--].[T]"},
      {"select * from [order].[T]", "MsSql", "select * from [order].[T]"},
      {"select * from [1abc].[T]", "MsSql", "select * from [1abc].[T]"},
      {"select * from [dbo].[T]", "Access", "select * from [dbo].[T]"},
      {"select N from [dbo].[T]", "MsSql", "select N from [dbo].[T]"},
  };
  // Each case's text and database type go straight to StripViewDataBrackets, and the result is
  // compared with the expected text.
  for (const Case& c : cases) EXPECT_EQ(StripViewDataBrackets(c.sql, c.dbType), c.expected) << c.sql;
}

// The store has two columns. Appended rows are not readable until Publish, and RowCount counts
// only published rows. The second column has lengths 0 to 6 (i % 7), and every tenth row has it
// NULL. The reads jump around rather than go in order.
TEST(ResultStore, RowsReadBackAcrossBlocksWithNulls) {
  TResultStore store(2);
  odbc::TResultRow row;
  row.Values.resize(2);
  row.Nulls.assign(2, 0);
  for (int i = 0; i < 1000; ++i) {
    row.Values[0] = std::to_string(i);
    row.Values[1] = std::string(static_cast<size_t>(i % 7), 'x');
    row.Nulls[1] = i % 10 == 0;
    store.Append(row);
    if (i == 499) {
      // Only published rows are readable.
      EXPECT_EQ(store.RowCount(), 0);
      store.Publish();
      EXPECT_EQ(store.Value(499, 0), "499");
    }
  }
  // Rows 500 to 999 were appended after the first Publish, so they are not counted until the
  // second.
  EXPECT_EQ(store.RowCount(), 500);
  store.Publish();
  ASSERT_EQ(store.RowCount(), 1000);
  for (int i : {999, 0, 64, 63, 500, 777, 1}) {
    bool isNull = false;
    EXPECT_EQ(store.Value(i, 0), std::to_string(i));
    const std::string second = store.Value(i, 1, &isNull);
    EXPECT_EQ(isNull, i % 10 == 0) << i;
    if (!isNull) {
      EXPECT_EQ(second, std::string(static_cast<size_t>(i % 7), 'x')) << i;
    }
  }
  // The spill holds more than 8 bytes per row for the 1000 rows.
  EXPECT_GT(store.SpillBytes(), 1000 * 8);
}

}  // namespace
}  // namespace rowspill::test
