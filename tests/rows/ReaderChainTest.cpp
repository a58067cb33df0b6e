/*
 * Tests the reader wrappers. TPartRowDataReader exposes a window of an inner reader's rows, from a
 * 1-based start row up to a row limit. TPartColumnDataReader exposes the inner columns named by
 * index strings. The adapter keeps the subset reader it created last. TMemoryReader supplies
 * values of the form column name plus row number ("A3"), can report an unknown total, and records
 * the highest index visited and its close count.
 */
#include <gtest/gtest.h>

#include "rows/PartColumnDataReader.h"
#include "rows/PartRowDataReader.h"
#include "support/MemoryReader.h"

namespace rowspill::test {
namespace {

// Drives a reader the way the record converter does, with the end test
// its header prescribes (a negative total means unknown).
std::vector<std::string> Drain(TDataReader& r, int column = 0) {
  std::vector<std::string> out;
  r.Open();
  const int total = r.TotalRows();
  // Rows are 1-based; a known total ends the loop once Index passes it, while an unknown total
  // leaves the stop to HasNext.
  r.GotoIndex(1);
  while (r.HasNext()) {
    if (total >= 0 && !r.TotalRowsUnknown() && r.Index() > total) break;
    out.emplace_back(r.FilteredValue(column));
    r.Next();
  }
  r.Close();
  return out;
}

// The window starts at source row skip + 1 and delivers at most load rows of a source with rows
// rows.
struct WindowCase {
  int skip, load, rows;
  int total;        // window's TotalRows after Open
  int first, count; // first delivered source row (1-based), rows delivered
};

class RowWindowTest : public ::testing::TestWithParam<WindowCase> {};

// TotalRows is read while the inner reader is open, so the window derives it from the inner total.
// For example, skip 95, load 10 and rows 100 give start row 96, rows 96 to 100, and a total of 5.
TEST_P(RowWindowTest, TotalAndDeliveredRows) {
  const WindowCase c = GetParam();
  TMemoryReader inner({"A"}, c.rows);
  TPartRowDataReader window(&inner, c.skip + 1, c.load);
  inner.Open();
  EXPECT_EQ(window.TotalRows(), c.total);
  inner.Close();
  auto values = Drain(window);
  ASSERT_EQ(static_cast<int>(values.size()), c.count);
  if (c.count > 0) {
    EXPECT_EQ(values.front(), "A" + IntToStr(c.first));
    EXPECT_EQ(values.back(), "A" + IntToStr(c.first + c.count - 1));
  }
}

INSTANTIATE_TEST_SUITE_P(Arithmetic, RowWindowTest,
                         ::testing::Values(WindowCase{0, 10, 100, 10, 1, 10},   // first ten
                                           WindowCase{95, 10, 100, 5, 96, 5},   // runs out
                                           WindowCase{100, 10, 100, 0, 0, 0},   // skips all
                                           WindowCase{150, 10, 100, 0, 0, 0},   // beyond
                                           WindowCase{0, 0, 100, 0, 0, 0},      // limit 0
                                           WindowCase{99, 10, 100, 1, 100, 1},  // last row
                                           WindowCase{0, 10, 0, 0, 0, 0}));     // empty

// With start row 96, Index restarts at 1, while GetPosition names the source row (with a leading
// space) and the value is A96.
TEST(RowWindow, IndexCountsWindowRowsWhilePositionNamesSourceRow) {
  TMemoryReader inner({"A"}, 100);
  TPartRowDataReader window(&inner, 96, 10);
  window.Open();
  window.GotoIndex(1);
  EXPECT_EQ(window.Index(), 1);
  EXPECT_EQ(window.GetPosition(), " Row 96");
  EXPECT_EQ(window.Value(0), "A96");
}

// ReportedTotal -1 makes the inner total unknown, and the window reports -1 too. Start 3 with
// limit 4 gives A3 to A6, and visiting at most index 7 allows only one step past row 6.
TEST(RowWindow, StopsAtLimitWhenCountUnknown) {
  TMemoryReader inner({"A"}, 100);
  inner.ReportedTotal = -1;
  TPartRowDataReader window(&inner, 3, 4);
  inner.Open();
  EXPECT_EQ(window.TotalRows(), -1);
  inner.Close();
  auto values = Drain(window);
  EXPECT_EQ(values, (std::vector<std::string>{"A3", "A4", "A5", "A6"}));
  // It did not read on past its limit.
  EXPECT_LE(inner.MaxIndexVisited, 7);
}

// A negative start row clamps to 1 and a negative limit to 0, so nothing is delivered.
TEST(RowWindow, BadSettingsNeitherRewindNorRunUnbounded) {
  TMemoryReader inner({"A"}, 5);
  TPartRowDataReader window(&inner, -4, -1);
  EXPECT_EQ(window.StartRow(), 1);
  EXPECT_EQ(window.RowLimit(), 0);
  EXPECT_TRUE(Drain(window).empty());
}

// Destroying the window leaves the inner reader open and never closed, so the caller keeps
// ownership of the inner reader.
TEST(RowWindow, NeverClosesOrReleasesInner) {
  TMemoryReader inner({"A"}, 3);
  {
    TPartRowDataReader window(&inner, 1, 10);
    window.Open();
  }
  EXPECT_TRUE(inner.IsOpen());
  EXPECT_EQ(inner.CloseCount, 0);
}

// The entries "2" and "0" map output column 0 to C and output column 1 to A, for both names and
// values.
TEST(ColumnSubset, MapsOutputColumnsToInnerColumns) {
  TMemoryReader inner({"A", "B", "C"}, 2);
  TStringList cols{"2", "0"};
  TPartColumnDataReader subset(&inner, &cols);
  EXPECT_EQ(subset.FieldCount(), 2);
  EXPECT_EQ(subset.FieldName(0), "C");
  EXPECT_EQ(subset.FieldName(1), "A");
  subset.Open();
  EXPECT_EQ(subset.Value(0), "C1");
  EXPECT_EQ(subset.FilteredValue(1), "A1");
  subset.Next();
  EXPECT_EQ(subset.Value(0), "C2");
}

// Each entry is converted only when its column is used. "x" throws with the integer-conversion
// message from both Value and FieldName.
TEST(ColumnSubset, NonNumericEntryFailsWhenThatColumnIsFirstAskedFor) {
  TMemoryReader inner({"A", "B"}, 1);
  TStringList cols{"1", "x"};
  TPartColumnDataReader subset(&inner, &cols);  // setting the list does not raise
  subset.Open();
  EXPECT_EQ(subset.Value(0), "B1");
  try {
    (void)subset.Value(1);
    FAIL() << "expected a conversion error";
  } catch (const EConvertTextError& e) {
    EXPECT_STREQ(e.what(), "'x' is not a valid integer value");
  }
  EXPECT_THROW(subset.FieldName(1), EConvertTextError);
}

// Index 5 is passed on unchecked, so the error comes from the inner reader.
TEST(ColumnSubset, IndexOutsideInnerIsInnersError) {
  TMemoryReader inner({"A"}, 1);
  TStringList cols{"5"};
  TPartColumnDataReader subset(&inner, &cols);
  subset.Open();
  EXPECT_THROW(subset.Value(0), std::out_of_range);  // the memory reader's own error
}

// SetColumnIndexes reads the list again, so the changed entry now maps output column 0 to B.
TEST(ColumnSubset, ReparsesWhenListIsSetAgain) {
  TMemoryReader inner({"A", "B"}, 1);
  TStringList cols{"0"};
  TPartColumnDataReader subset(&inner, &cols);
  cols[0] = "1";
  subset.SetColumnIndexes(&cols);
  EXPECT_EQ(subset.FieldName(0), "B");
}

// Each CreateReader call builds a new subset reader and Current returns the latest one; a is not
// used after the second call.
TEST(ColumnSubsetAdapter, ReplacesTheReaderItHolds) {
  TMemoryReader inner({"A", "B"}, 1);
  TStringList first{"1"}, second{"0", "1"};
  TPartColumnDataReaderAdapter adapter;
  TPartColumnDataReader* a = adapter.CreateReader(&inner, &first);
  EXPECT_EQ(a->FieldCount(), 1);
  TPartColumnDataReader* b = adapter.CreateReader(&inner, &second);
  EXPECT_EQ(adapter.Current(), b);
  EXPECT_EQ(b->FieldCount(), 2);
}

// Each level adds one line joined by CRLF, and inner levels are indented by one space. The
// innermost reader ends with its description.
TEST(ReaderChain, GetInfoNestsOutermostFirst) {
  TMemoryReader inner({"A", "B"}, 1);
  TStringList cols{"1"};
  TPartColumnDataReader subset(&inner, &cols);
  TPartRowDataReader window(&subset, 1, 5);
  EXPECT_EQ(window.GetInfo(),
            "FilterDataReader class TPartRowDataReader\r\n"
            " FilterDataReader class TPartColumnDataReader\r\n"
            " DataReader class TMemoryReader\r\n"
            " Desc: From Table: memory");
}

// OpenFirst on the window opens the inner reader and leaves the total known.
TEST(ReaderChain, OpenFirstThroughWrapperOpensInner) {
  TMemoryReader inner({"A"}, 3);
  TPartRowDataReader window(&inner, 1, 1);
  window.OpenFirst(10);
  EXPECT_TRUE(inner.IsOpen());
  EXPECT_FALSE(window.TotalRowsUnknown());
}

}  // namespace
}  // namespace rowspill::test
