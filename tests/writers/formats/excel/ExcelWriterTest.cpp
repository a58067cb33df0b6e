// The Excel writer's rules (sheets by row limit, typed cells, new, replace
// and append), judged by reading the workbooks back with openpyxl.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/IniFile.h"
#include "support/TempDir.h"
#include "support/WorkbookOracle.h"
#include "writers/formats/excel/DirectExcelWriter.h"
#include "writers/formats/excel/ExcelExportOptions.h"
#include "writers/formats/excel/ExcelFileInfo.h"
#include "writers/formats/excel/ExcelFolderContainOptions.h"
#include "writers/formats/excel/Workbook.h"

namespace rowspill {
namespace {

using test::CompareSheet;
using test::FindSheet;
using test::OracleMissing;
using test::TempDir;
using Rows = std::vector<std::vector<std::string>>;

// One column for Export: a name plus a field type. For ftUnknown, Export sets no type at all.
struct TColumnDef {
  std::string Name;
  TFieldType Type;
};

// One export through the writer as the record converter drives it.
void Export(const std::string& file, const std::vector<TColumnDef>& columns, const std::vector<std::vector<std::string>>& records,
            const std::string& sheet = "Data", const std::string& saveType = "Replace", int64_t limit = 0,
            bool replaceFile = false) {
  TExcelExportOptions options;
  options.SheetName = sheet;
  options.SaveType = saveType;
  options.RecordLimit = limit;
  options.ReplaceExistFile = replaceFile;
  // CreateWriter must run before Writer(). The cast checks that these options make the direct
  // Excel writer, and the ASSERT returns from Export at once if they do not.
  options.CreateWriter();
  auto* writer = dynamic_cast<TDirectExcelWriter*>(options.Writer());
  ASSERT_NE(writer, nullptr);
  writer->SetFileName(file);
  TStringList names;
  for (const auto& c : columns) names.Add(c.Name);
  writer->SetFieldNames(names);
  // Columns typed ftUnknown get no SetFieldType call and stay untyped, which UntypedColumnsAreText
  // relies on.
  for (const auto& c : columns)
    if (c.Type != ftUnknown) writer->SetFieldType(c.Name, c.Type);
  // ConfigWriter runs only after the file name, names and types are set, and before BeforeWork.
  // BeforeWork alone already holds the file, as TwoExportsIntoOneFileDoNotMeet shows.
  options.ConfigWriter();
  writer->BeforeWork();
  for (const auto& record : records) {
    writer->StartRecord();
    // Values are set by column index. A record shorter than the column list leaves the remaining
    // columns unset.
    for (size_t i = 0; i < record.size(); ++i) writer->SetValue(static_cast<int>(i), record[i]);
    writer->Write();
  }
  // Errors from any step reach the caller as exceptions, which the failure tests catch from Export
  // itself.
  writer->AfterWork();
}

// Builds one-column records holding from..to as text. For example, Numbered(3, 4) gives {{"3"},
// {"4"}}.
std::vector<std::vector<std::string>> Numbered(int from, int to) {
  std::vector<std::vector<std::string>> out;
  for (int i = from; i <= to; ++i) out.push_back({std::to_string(i)});
  return out;
}

// Builds the expected cells for those records in the oracle's number form. For example,
// NumberedRows(3, 4) gives {{"n:3.0"}, {"n:4.0"}}.
Rows NumberedRows(int from, int to) {
  Rows out;
  for (int i = from; i <= to; ++i) out.push_back({"n:" + std::to_string(i) + ".0"});
  return out;
}

Rows WithHeader(const std::string& name, Rows rows) {
  // Prepends a one-column header row "s:<name>", the text cell the writer makes from the field
  // name.
  rows.insert(rows.begin(), {"s:" + name});
  return rows;
}

std::vector<std::string> SheetNames(const test::TOracleBook& book) {
  std::vector<std::string> names;
  for (const auto& s : book) names.push_back(s.Name);
  return names;
}

TEST(ExcelWriter, FullSheetsContinueInNumberedSheetsBeforeTheFirst) {
  SKIP_WITHOUT("openpyxl");
  TempDir dir;
  std::string file = dir.File("out.xlsx");
  // With a limit of 4 rows, a sheet holds the header and 3 records: Data gets 1-3, Data_2 gets
  // 4-6, Data_3 gets 7-9 and Data_4 gets 10. Each new sheet goes in just before Data, so Data ends
  // up last.
  Export(file, {{"ID", ftInteger}}, Numbered(1, 10), "Data", "Replace", 4);
  test::TOracleBook book = test::ReadWithOpenpyxl(file);
  EXPECT_EQ(SheetNames(book), (std::vector<std::string>{"Data_2", "Data_3", "Data_4", "Data"}));
  EXPECT_EQ(CompareSheet(WithHeader("ID", NumberedRows(1, 3)), *FindSheet(book, "Data")), "");
  EXPECT_EQ(CompareSheet(WithHeader("ID", NumberedRows(4, 6)), *FindSheet(book, "Data_2")), "");
  EXPECT_EQ(CompareSheet(WithHeader("ID", NumberedRows(10, 10)), *FindSheet(book, "Data_4")), "");
}

TEST(ExcelWriter, SeventyThousandRowsFitOneXlsxSheet) {
  SKIP_WITHOUT("openpyxl");
  TempDir dir;
  std::string file = dir.File("out.xlsx");
  // No limit is passed. 70,001 rows (header plus 70,000 records) fit in one .xlsx sheet, more than
  // the 65,536 rows an .xls sheet holds.
  Export(file, {{"ID", ftInteger}}, Numbered(1, 70000));
  test::TOracleBook book = test::ReadWithOpenpyxl(file);
  ASSERT_EQ(SheetNames(book), std::vector<std::string>{"Data"});
  EXPECT_EQ(book[0].Rows.size(), 70001u);
  EXPECT_EQ(book[0].Rows.back(), std::vector<std::string>{"n:70000.0"});
}

// Which cell each value of a typed column becomes.
TEST(ExcelWriter, NumericColumnsGetNumberCellsWithoutLosingAnyValue) {
  SKIP_WITHOUT("openpyxl");
  // Integer, BCD and currency values become number cells when their significant digits fit in 15:
  // 15 digits do, 19 do not, and 1e20 with one digit does. A float keeps its full form, such as
  // 0.30000000000000004. Text that does not parse as a number, hex included, stays text, and empty
  // gives no cell.
  struct TCase {
    TFieldType Type;
    const char* Value;
    const char* Cell;
  } cases[] = {
      {ftFloat, "12.5", "n:12.5"},
      {ftInteger, "-7", "n:-7.0"},
      {ftBCD, "1234567890.12345", "n:1234567890.12345"},           // 15 digits
      {ftLargeint, "9223372036854775807", "s:9223372036854775807"},  // 19 digits
      {ftBCD, "12345678901234567890.123", "s:12345678901234567890.123"},
      {ftCurrency, "100000000000000000000", "n:1e+20"},  // one significant digit
      {ftFloat, "0.30000000000000004", "n:0.30000000000000004"},
      {ftFloat, "1E20", "n:1e+20"},
      {ftInteger, "abc", "s:abc"},  // not a number: kept as text
      {ftInteger, "", ""},          // empty: no cell
      {ftInteger, "0x1F", "s:0x1F"},
      {ftString, "007", "s:007"},
      {ftString, "12.5", "s:12.5"},
      {ftDateTime, "2024-05-01 13:45:00", "s:2024-05-01 13:45:00"},
      {ftVarBytes, "0A0B", "s:0A0B"},
  };
  TempDir dir;
  std::string file = dir.File("typed.xlsx");
  std::vector<TColumnDef> columns;
  std::vector<std::string> record;
  std::vector<std::string> expected, header;
  // Each case becomes its own column C<i> of a single record, so one export checks every case and
  // a mismatch names its column.
  for (size_t i = 0; i < std::size(cases); ++i) {
    columns.push_back({"C" + std::to_string(i), cases[i].Type});
    record.push_back(cases[i].Value);
    expected.push_back(cases[i].Cell);
    header.push_back("s:C" + std::to_string(i));
  }
  Export(file, columns, {record});
  test::TOracleBook book = test::ReadWithOpenpyxl(file);
  EXPECT_EQ(CompareSheet({header, expected}, book.at(0)), "");
}

TEST(ExcelWriter, UntypedColumnsAreText) {
  SKIP_WITHOUT("openpyxl");
  TempDir dir;
  std::string file = dir.File("untyped.xlsx");
  // "12.5" in an untyped column stays text, unlike the same value in a float column above.
  Export(file, {{"A", ftUnknown}, {"B", ftUnknown}}, {{"12.5", "x"}});
  EXPECT_EQ(CompareSheet({{"s:A", "s:B"}, {"s:12.5", "s:x"}}, test::ReadWithOpenpyxl(file).at(0)), "");
}

// A long sheet name keeps 28 characters; continuation names stay within
// Excel's 31 characters however many sheets follow.
TEST(ExcelWriter, SheetNamesAreCutToFitExcel) {
  // No file is written; only the writer's name rules are checked.
  TDirectExcelWriter writer;
  writer.SetSheetName(std::string(40, 'x'));
  // A 40-character name is cut to 28, which leaves room for suffixes "_2" to "_99" within 31
  // characters.
  EXPECT_EQ(writer.SheetBaseName, std::string(28, 'x'));
  struct TCase {
    int Counter;
    std::string Name;
  } cases[] = {
      {2, std::string(28, 'x') + "_2"},
      {99, std::string(28, 'x') + "_99"},
      {100, std::string(27, 'x') + "_100"},
      {12345, std::string(25, 'x') + "_12345"},
  };
  // The base is cut further when the suffix is longer: "_100" is 4 characters, so 27 + 4 = 31, and
  // "_12345" is 6, so 25 + 6 = 31.
  for (const TCase& c : cases) {
    EXPECT_EQ(writer.ContinuationName(c.Counter), c.Name) << c.Counter;
    // Utf16Length counts UTF-16 units, the unit the 31-character limit is measured in.
    EXPECT_LE(Utf16Length(writer.ContinuationName(c.Counter)), 31u);
  }
}

// Fixture for exports into a workbook that already exists at file_, made by openpyxl through Make.
// Without openpyxl, every test here is skipped in SetUp.
class ExcelExisting : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why = OracleMissing("openpyxl");
    if (!why.empty()) GTEST_SKIP() << why;
    file_ = dir_.File("book.xlsx");
  }
  void Make(const std::string& python) {
    // Runs `python` between creating a workbook with its active sheet as `ws` and saving it to
    // file_, which is passed as argv[1]. Each statement in the snippet must end with a newline.
    test::RunPython("import sys, openpyxl\nwb = openpyxl.Workbook()\nws = wb.active\n" + python + "wb.save(sys.argv[1])\n",
                    {file_});
  }
  test::TOracleBook Read() { return test::ReadWithOpenpyxl(file_); }
  TempDir dir_;
  std::string file_;
};

TEST_F(ExcelExisting, ReplaceKeepsOtherSheetsAndTheEarlierFileAsBak) {
  Make("ws.title = 'A'\nws['A1'] = 'keep'\nd = wb.create_sheet('Data')\nd['A1'] = 'old'\n");
  std::string before = test::ReadFileBytes(file_);
  // Replace, the default save type, rewrites only Data. Sheet A keeps its cell and its place
  // before Data.
  Export(file_, {{"ID", ftInteger}}, Numbered(1, 2));
  test::TOracleBook book = Read();
  EXPECT_EQ(SheetNames(book), (std::vector<std::string>{"A", "Data"}));
  EXPECT_EQ(CompareSheet({{"s:keep"}}, *FindSheet(book, "A")), "");
  EXPECT_EQ(CompareSheet(WithHeader("ID", NumberedRows(1, 2)), *FindSheet(book, "Data")), "");
  // The earlier file survives byte for byte as book.xlsx.bak, and no book.xlsx.partial is left
  // behind.
  EXPECT_EQ(test::ReadFileBytes(file_ + ".bak"), before);
  EXPECT_FALSE(std::filesystem::exists(file_ + ".partial"));
}

TEST_F(ExcelExisting, ReplaceExistingFileStartsANewWorkbook) {
  Make("ws.title = 'A'\nws['A1'] = 'gone'\n");
  // With replaceFile true, the old workbook is not reused, so sheet A is gone; a .bak is still
  // kept.
  Export(file_, {{"ID", ftInteger}}, Numbered(1, 1), "Data", "Replace", 0, true);
  EXPECT_EQ(SheetNames(Read()), std::vector<std::string>{"Data"});
  EXPECT_TRUE(std::filesystem::exists(file_ + ".bak"));
}

TEST_F(ExcelExisting, AppendGoesOnBelowTheLastRowWithoutAHeader) {
  Make("ws.title = 'Data'\nws.append(['ID'])\nws.append([1])\nws.append([2])\n");
  // Append finds the last used row, 3, and writes records 3 and 4 below it with no second header.
  Export(file_, {{"ID", ftInteger}}, Numbered(3, 4), "Data", "Append");
  EXPECT_EQ(CompareSheet(WithHeader("ID", NumberedRows(1, 4)), *FindSheet(Read(), "Data")), "");
}

// Appending continues the last continuation sheet an earlier export made,
// and starts the next one when that is full.
TEST_F(ExcelExisting, AppendContinuesTheLastContinuationSheet) {
  // With a limit of 3 rows, a sheet holds the header and 2 records: Data gets 1-2, Data_2 gets 3-4
  // and Data_3 gets 5.
  Export(file_, {{"ID", ftInteger}}, Numbered(1, 5), "Data", "Replace", 3);
  EXPECT_EQ(SheetNames(Read()), (std::vector<std::string>{"Data_2", "Data_3", "Data"}));
  // Data_3 holds the header and record 5: one row left before the limit.
  Export(file_, {{"ID", ftInteger}}, Numbered(6, 8), "Data", "Append", 3);
  test::TOracleBook book = Read();
  // Record 6 fills Data_3 to its three rows, and records 7-8 start Data_4 with its own header.
  EXPECT_EQ(SheetNames(book), (std::vector<std::string>{"Data_2", "Data_3", "Data_4", "Data"}));
  EXPECT_EQ(CompareSheet(WithHeader("ID", NumberedRows(1, 2)), *FindSheet(book, "Data")), "");
  EXPECT_EQ(CompareSheet(WithHeader("ID", NumberedRows(5, 6)), *FindSheet(book, "Data_3")), "");
  EXPECT_EQ(CompareSheet(WithHeader("ID", NumberedRows(7, 8)), *FindSheet(book, "Data_4")), "");
}

TEST_F(ExcelExisting, AppendToAFullSheetStartsTheNextOne) {
  Make("ws.title = 'Data'\nws.append(['ID'])\nws.append([1])\nws.append([2])\n");
  // The existing Data already has 3 rows, the limit, so record 3 cannot go there and opens Data_2
  // with a header of its own.
  Export(file_, {{"ID", ftInteger}}, Numbered(3, 3), "Data", "Append", 3);
  test::TOracleBook book = Read();
  EXPECT_EQ(CompareSheet(WithHeader("ID", NumberedRows(1, 2)), *FindSheet(book, "Data")), "");
  ASSERT_NE(FindSheet(book, "Data_2"), nullptr);
  EXPECT_EQ(CompareSheet(WithHeader("ID", NumberedRows(3, 3)), *FindSheet(book, "Data_2")), "");
}

TEST_F(ExcelExisting, AppendToAWorkbookWithoutTheSheetAddsItWithItsHeader) {
  Make("ws.title = 'Other'\nws['A1'] = 'x'\n");
  Export(file_, {{"ID", ftInteger}}, Numbered(1, 1), "Data", "Append");
  test::TOracleBook book = Read();
  // The missing sheet is added before the one already there, and gets its header since it is new.
  EXPECT_EQ(SheetNames(book), (std::vector<std::string>{"Data", "Other"}));
  EXPECT_EQ(CompareSheet(WithHeader("ID", NumberedRows(1, 1)), *FindSheet(book, "Data")), "");
}

// Nothing claims success over a broken file, and the earlier file stays.
TEST_F(ExcelExisting, UnreadableWorkbookFailsAndLeavesTheFileAsItWas) {
  test::WriteFileBytes(file_, "not a workbook");
  // The failure comes as EConvertError. Neither a .bak nor a .partial file is left, so nothing of
  // the earlier file is moved aside.
  EXPECT_THROW(Export(file_, {{"ID", ftInteger}}, Numbered(1, 1)), EConvertError);
  EXPECT_EQ(test::ReadFileBytes(file_), "not a workbook");
  EXPECT_FALSE(std::filesystem::exists(file_ + ".bak"));
  EXPECT_FALSE(std::filesystem::exists(file_ + ".partial"));
}

TEST(ExcelWriter, SheetNameExcelForbidsFailsTheExport) {
  TempDir dir;
  std::string file = dir.File("bad.xlsx");
  try {
    // "/" is one of the characters Excel forbids in sheet names. The check fails before any file
    // exists.
    Export(file, {{"ID", ftInteger}}, Numbered(1, 1), "a/b");
    FAIL() << "accepted";
  } catch (const EConvertError& e) {
    EXPECT_NE(std::string(e.what()).find("can not have"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(ExcelWriter, XlsTakesAtMost255Columns) {
  TempDir dir;
  std::vector<TColumnDef> columns;
  for (int i = 0; i < 256; ++i) columns.push_back({"C" + std::to_string(i), ftInteger});
  try {
    // No records are given: the column count alone is refused, before the .xls file is made.
    Export(dir.File("wide.xls"), columns, {});
    FAIL() << "256 columns into .xls accepted";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Field count is more then Xls file max column count 255, please try Xlsx (Excel 2007) format.");
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("wide.xls")));
}

TEST(ExcelWriter, TwoExportsIntoOneFileDoNotMeet) {
  TempDir dir;
  std::string file = dir.File("shared.xlsx");
  TExcelExportOptions options;
  options.SheetName = "Data";
  options.CreateWriter();
  auto* first = dynamic_cast<TDirectExcelWriter*>(options.Writer());
  first->SetFileName(file);
  first->SetFieldNames(TStringList{"ID"});
  options.ConfigWriter();
  // This first writer is left open after BeforeWork. The second export into the same file must
  // then fail with the I/O error below rather than share the file.
  first->BeforeWork();
  try {
    Export(file, {{"ID", ftInteger}}, Numbered(1, 1));
    FAIL() << "second export into a file being written succeeded";
  } catch (const EInOutError& e) {
    EXPECT_STREQ(e.what(), "I/O error 32");
  }
  // The first export still finishes and leaves its file once the second has failed.
  first->AfterWork();
  EXPECT_TRUE(std::filesystem::exists(file));
}

// What the export view shows for an existing file.
TEST(ExcelFileInfo, SheetsWithRowCountsAndReadFailures) {
  TempDir dir;
  std::string file = dir.File("counted.xlsx");
  // With limit 4 and 5 records, Data holds the header plus 3 records (4 rows) and Data_2 the
  // header plus 2 (3 rows). ReadExcelSheets lists them in workbook order, Data_2 first.
  Export(file, {{"ID", ftInteger}}, Numbered(1, 5), "Data", "Replace", 4);
  std::vector<TSheetInfo> sheets = ReadExcelSheets(file);
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(sheets[0].Name, "Data_2");
  EXPECT_EQ(sheets[0].UsedRows, 3);
  EXPECT_EQ(sheets[1].Name, "Data");
  EXPECT_EQ(sheets[1].UsedRows, 4);
  std::string text = dir.File("text.xlsx");
  test::WriteFileBytes(text, "hello");
  try {
    ReadExcelSheets(text);
    FAIL() << "a text file read as a workbook";
  } catch (const EConvertError& e) {
    // rfind(..., 0) == 0 checks that the message starts with this prefix, quoted path included.
    EXPECT_EQ(std::string(e.what()).rfind("Can not read file \"" + text + "\" as Excel file: ", 0), 0u) << e.what();
  }
  struct TCase {
    const char* Name;
    int64_t Records;
    const char* Message;
  } cases[] = {
      {"a.xls", 65536, ""},
      {"a.xls", 65537, "xls file sheet max records 65536."},
      {"a.csv", 70000, "xls file sheet max records 65536."},
      {"a.xlsx", 1048576, ""},
      {"a.xlsb", 1048577, "xlsx file sheet max records 1048576."},
  };
  // CheckSheetRecords returns no message when the count fits: up to 65,536 records for .xls and
  // 1,048,576 for .xlsx. In these cases .csv is held to the .xls limit and .xlsb to the .xlsx one.
  for (const TCase& c : cases) EXPECT_EQ(CheckSheetRecords(c.Name, c.Records).value_or(""), c.Message) << c.Name;
  // The extension is matched in any case.
  EXPECT_EQ(SheetRecordsFor("a.XLSX"), 1048576);
}

TEST(ExcelOptions, KeysRoundTripAndFolderItemsGetTheirWorkbook) {
  TempDir dir;
  std::string ini = dir.File("s.uld");
  test::WriteFileBytes(ini, "[Unload]\nSheetName=Orders\nSaveType=Append\nRecordLimit=1000\nReplaceExistFile=-1\n");
  TExcelExportOptions options;
  options.LoadFromFile(ini, "Unload");
  EXPECT_EQ(options.SheetName, "Orders");
  EXPECT_EQ(options.SaveType, "Append");
  EXPECT_EQ(options.RecordLimit, 1000);
  // The stored value -1 is read as true.
  EXPECT_TRUE(options.ReplaceExistFile);
  EXPECT_EQ(options.GetDesc(), "Sheet: Orders");
  test::WriteFileBytes(ini, "[Unload]\n");
  options.LoadFromFile(ini, "Unload");
  // Reloading from an empty section resets the keys to their defaults rather than keeping the
  // earlier values.
  EXPECT_EQ(options.RecordLimit, 65536);
  EXPECT_FALSE(options.ReplaceExistFile);

  test::WriteFileBytes(ini, "[Unload]\nDataFolder=/data/out\nFileType=Xlsx (Excel 2007)\n");
  TExcelFolderContainOptions folder;
  // The folder options read the DataFolder key into DestFolder and take the extension from the
  // FileType label.
  folder.LoadFromFile(ini, "Unload");
  EXPECT_EQ(folder.DestFolder, "/data/out");
  EXPECT_EQ(folder.Extension(), "xlsx");
  EXPECT_EQ(folder.RecordLimit, 65536);
}

}  // namespace
}  // namespace rowspill
