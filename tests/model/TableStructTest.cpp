/*
 * Tests the table structure that describes output columns. It covers how Clear and SetDBType treat
 * the database type and its date parser, field type names that ignore case, and how a sample of
 * source rows marks numeric columns and gives date formats in the database's notation. Sample
 * values are read through SourceColumnIndexes, so each output column is judged by the source
 * column it maps to. A column past the sample's width throws.
 */
#include <gtest/gtest.h>

#include "base/Errors.h"
#include "model/TableStruct.h"

namespace rowspill {
namespace {

// Clear resets everything except the database type and its parser, and sets Mode back to
// "Replace".
TEST(TableStruct, ClearKeepsDBTypeAndResetsMode) {
  TTableStruct s;
  s.SetDBType("MsSql");
  s.Schema = "dbo";
  s.Mode = "Update";
  s.UpdateKey = "ID";
  s.FieldTypes.Set("ID", ftInteger);
  s.SetColumnNames(TStringList{"ID"}, {0});
  s.Clear();
  EXPECT_EQ(s.DBType(), "MsSql");
  EXPECT_EQ(s.DateParser().ClassName(), "TMsSqlDateFormatParser");
  EXPECT_EQ(s.Mode, "Replace");
  EXPECT_TRUE(s.Schema.empty() && s.UpdateKey.empty());
  EXPECT_EQ(s.FieldTypes.Count(), 0);
  EXPECT_TRUE(s.ColumnNames.Empty() && s.SourceColumnIndexes.empty());
}

// An empty or unknown type falls back to the base parser, but an unknown name is still stored.
TEST(TableStruct, SetDBTypeReplacesTheParser) {
  TTableStruct s;
  EXPECT_EQ(s.DateParser().ClassName(), "TDateFormatParser");
  s.SetDBType("Oracle");
  EXPECT_EQ(s.DateParser().ClassName(), "TOracleDateFormatParser");
  s.SetDBType("");
  EXPECT_EQ(s.DateParser().ClassName(), "TDateFormatParser");
  s.SetDBType("NoSuchDatabase");
  EXPECT_EQ(s.DBType(), "NoSuchDatabase");
  EXPECT_EQ(s.DateParser().ClassName(), "TDateFormatParser");
}

// Names match regardless of case, so "Name" finds the type set as "name". A column with no type is
// listed as ftUnknown.
TEST(TableStruct, FieldTypeNamesFollowColumnNames) {
  TTableStruct s;
  s.FieldTypes.Set("ID", ftInteger);
  s.FieldTypes.Set("name", ftWideString);
  s.SetColumnNames(TStringList{"Name", "ID", "Other"});
  EXPECT_EQ(s.GetFieldTypeNames(), (TStringList{"Name=ftWideString", "ID=ftInteger", "Other=ftUnknown"}));
  s.FieldTypes.Set("NAME", ftMemo);  // same name in another case replaces
  EXPECT_EQ(s.FieldTypes.Count(), 2);
  EXPECT_EQ(s.FieldTypes.Get("Name"), ftMemo);
}

struct NumericCase {
  std::vector<std::string> values;
  bool numeric;
};

class SampleNumeric : public ::testing::TestWithParam<NumericCase> {};

// Empty values and "N/A" are skipped among numbers, but a column of only empties is not numeric.
// Signs, exponents and trailing points are accepted, while "1e", a comma decimal and hex are not.
TEST_P(SampleNumeric, MarksColumnsWhoseValuesAllReadAsNumbers) {
  TSampleRows rows;
  for (const auto& v : GetParam().values) rows.push_back({v});
  TTableStruct s;
  s.SetColumnNames(TStringList{"C"});
  s.ReadSourceSampleForToFile(rows);
  EXPECT_EQ(s.NumericColumns.IndexOf("C") >= 0, GetParam().numeric);
  EXPECT_TRUE(s.DateFormats.Empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, SampleNumeric,
                         ::testing::Values(NumericCase{{"12", "", "N/A", "3.5"}, true},
                                           NumericCase{{"12", "x"}, false},
                                           NumericCase{{"", ""}, false},
                                           NumericCase{{"n/a"}, false},
                                           NumericCase{{"-1e5", "+.5", "7."}, true},
                                           NumericCase{{"1e", "2"}, false},
                                           NumericCase{{"1,5"}, false},
                                           NumericCase{{"0x1F"}, false}));

// The MsSql parser writes minutes as "mi". Six digits such as 202012 count as a number.
TEST(TableStruct, DateColumnsGetTheirFormatInDatabaseNotation) {
  TTableStruct s;
  s.SetDBType("MsSql");
  s.SetColumnNames(TStringList{"When", "Month"});
  s.ReadSourceSampleForToFile({{"2020-01-31 10:11:12", "202012"}, {"2021-02-01 00:00:00", "202101"}});
  EXPECT_EQ(s.DateFormats.Values("When"), "yyyy-mm-dd hh:mi:ss");
  EXPECT_EQ(s.DateFormats.Values("Month"), "");  // yyyymm is not taken as a date
  EXPECT_EQ(s.NumericColumns, TStringList{"Month"});
}

// The mapping {2,1} makes Amount read source column 2 and When read column 1, so text column 0 is
// never sampled.
TEST(TableStruct, OutputColumnsAreJudgedByTheirSourceColumn) {
  TTableStruct s;
  // Source order: text, date, number; output: the number, then the date.
  s.SetColumnNames(TStringList{"Amount", "When"}, {2, 1});
  s.ReadSourceSampleForToFile({{"abc", "2020-01-31", "12"}, {"def", "2020-02-01", "13.5"}});
  EXPECT_EQ(s.NumericColumns, TStringList{"Amount"});
  EXPECT_FALSE(s.DateFormats.Values("When").empty());
  EXPECT_EQ(s.DateFormats.Values("Amount"), "");
}

// An empty sample leaves earlier formats untouched.
TEST(TableStruct, WithoutRowsNothingChanges) {
  TTableStruct s;
  s.SetColumnNames(TStringList{"C"});
  s.DateFormats.Add("C=yyyy");
  s.ReadSourceSampleForToFile({});
  EXPECT_EQ(s.DateFormats, TStringList{"C=yyyy"});
}

// With rows two wide, column C at index 2 is out of range. The message gives the column's name,
// its index and the count minus one.
TEST(TableStruct, ColumnBeyondTheSampleIsAnError) {
  TTableStruct s;
  s.SetColumnNames(TStringList{"A", "B", "C"});
  try {
    s.ReadSourceSampleForToFile({{"1", "2"}});
    FAIL() << "expected the column-count error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "TTableStruct.ReadSourceSampleForToFile, FieldName: C FieldIndex: 2 >  Source Column Count: 2 - 1");
  }
}

}  // namespace
}  // namespace rowspill
