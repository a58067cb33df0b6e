/*
 * Checks the option models one at a time. It covers a new object's defaults against those read
 * from a file that lacks the key, the row-range choice ignoring case, field-by-field equality,
 * one-based column numbers in session files, column lookups by output index, and the destination
 * writer's lifetime. Files are written as raw bytes with CRLF lines so that saved output can be
 * compared exactly.
 */
#include <gtest/gtest.h>

#include "TestDoubles.h"
#include "support/TempDir.h"

namespace rowspill::test {
namespace {

// A new object allows 0 errors, while loading a file without ErrorsToAllow gives 50. The section
// is found although the name passed, "unload", differs in case from "[Unload]".
TEST(ConvertMiscOptions, NewHoldsZeroFileWithoutKeyReadsFifty) {
  TempDir dir;
  WriteFileBytes(dir.File("s.uld"), "[Unload]\r\nLogFile=x.log\r\n");
  TConvertMiscOptions misc;
  EXPECT_EQ(misc.ErrorsToAllow, 0);
  misc.LoadFromFile(dir.File("s.uld"), "unload");
  EXPECT_EQ(misc.ErrorsToAllow, 50);
  EXPECT_EQ(misc.LogFile, "x.log");
}

// Only the word Part, in any case, restricts rows. A longer word that starts with it, "Partial",
// does not.
TEST(ConvertRowsSelectOptions, OnlyPartInAnyCaseRestricts) {
  TConvertRowsSelectOptions rows;
  for (const char* t : {"Part", "PART", "part"}) {
    rows.LoadRowsType = t;
    EXPECT_TRUE(rows.IsPart()) << t;
  }
  for (const char* t : {"All", "", "Partial"}) {
    rows.LoadRowsType = t;
    EXPECT_FALSE(rows.IsPart()) << t;
  }
}

TEST(ConvertRowsSelectOptions, EqualsComparesEveryField) {
  TConvertRowsSelectOptions a, b;
  EXPECT_TRUE(a.Equals(b));
  b.SkipRows = 1;
  EXPECT_FALSE(a.Equals(b));
  // Comparing with another options class throws EInvalidCast rather than returning false.
  EXPECT_THROW(a.Equals(TConvertMiscOptions()), EInvalidCast);
}

// File columns 2|1 become zero-based indexes 1 and 0, and MapColumns=-1 reads as true. Saving
// writes the columns back one-based and MapColumns as 1, followed by the source's own key.
TEST(SourceOptions, ColumnsAreOneBasedInTheFile) {
  TempDir dir;
  WriteFileBytes(dir.File("s.uld"), "[Unload]\r\nColumns=2|1\r\nMapColumns=-1\r\n");
  TTestSourceOptions source;
  source.ReadOnRefresh = false;
  source.LoadFromFile(dir.File("s.uld"), "Unload");
  EXPECT_EQ(source.SelectedColumns, (TStringList{"1", "0"}));
  EXPECT_TRUE(source.MapColumns);
  source.SaveToFile(dir.File("t.uld"), "Unload");
  EXPECT_EQ(ReadFileBytes(dir.File("t.uld")), "[Unload]\r\nColumns=2|1\r\nMapColumns=1\r\nTestTable=T1\r\n");
}

TEST(SourceOptions, EmptySelectionSavesEmptyColumns) {
  TIniFile ini;
  TTestSourceOptions source;
  source.SaveToIni(ini, "Unload");
  EXPECT_EQ(ini.ReadString("Unload", "Columns", "?"), "");
  EXPECT_EQ(ini.ReadString("Unload", "MapColumns", "?"), "0");
}

TEST(SourceOptions, GetInfoAppendsTheDescription) {
  TTestSourceOptions source;
  EXPECT_EQ(source.GetInfo(), "DataConvertModel class TTestSourceOptions\r\nSource:DB: memory, Table: T1");
}

// The extra name has no value in the memory rows, so reading the sample throws out_of_range. The
// reader is still closed afterwards.
TEST(SourceOptions, FailedSampleReadClosesTheReader) {
  TTestSourceOptions source;
  source.Memory().Names.push_back("Extra");  // a column without values
  EXPECT_THROW(source.Refresh(), std::out_of_range);
  EXPECT_FALSE(source.Memory().IsOpen());
}

// Lookups take the output index. An index past the list, such as 7, gives an empty format instead
// of throwing.
TEST(DestOptions, ColumnListsAndLookupsByOutputIndex) {
  TTestDestOptions dest;
  dest.AddColumn({"ID", "", "", true});
  dest.AddColumn({"Born", "yyyy-mm-dd", "N/A", false});
  EXPECT_EQ(dest.ColumnCount(), 2);
  EXPECT_EQ(dest.DateFormatOf(1), "yyyy-mm-dd");
  EXPECT_EQ(dest.NullIfOf(1), "N/A");
  EXPECT_EQ(dest.DateFormatOf(0), "");
  EXPECT_TRUE(dest.IsNumericColumn(0));
  EXPECT_FALSE(dest.IsNumericColumn(1));
  EXPECT_EQ(dest.DateFormatOf(7), "");
  dest.AddMatchedColumn({"When", "dd/mm/yyyy", "", false});  // no matcher accepts it
  EXPECT_EQ(dest.DateFormatOf(2), "");
  dest.ClearColumns();
  EXPECT_EQ(dest.ColumnCount(), 0);
  EXPECT_TRUE(dest.NumericColumns.Empty());
}

// Numeric flags are not compared, but the number of columns is.
TEST(DestOptions, EqualsIgnoresNumericMarks) {
  TTestDestOptions a, b;
  a.AddColumn({"ID", "", "", true});
  b.AddColumn({"ID", "", "", false});
  EXPECT_TRUE(a.Equals(b));
  b.AddColumn({"X", "", "", false});
  EXPECT_FALSE(a.Equals(b));
}

// FreeWriter drops the writer and clears both the prepared and the opened flags.
TEST(DestOptions, PrepareConvertMakesTheWriterFreeWriterDropsIt) {
  TTestDestOptions dest;
  dest.PrepareConvert();
  ASSERT_NE(dest.Writer(), nullptr);
  dest.WriterPrepared = dest.WriterOpened = true;
  dest.FreeWriter();
  EXPECT_EQ(dest.Writer(), nullptr);
  EXPECT_FALSE(dest.WriterPrepared);
  EXPECT_FALSE(dest.WriterOpened);
}

}  // namespace
}  // namespace rowspill::test
