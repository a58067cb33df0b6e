// Editing an .xls written by another program (openpyxl + LibreOffice, see
// data/make_fixture.py): formulas, formats and a chart in the sheets the
// export does not touch must survive byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TempDir.h"
#include "writers/formats/excel/Workbook.h"
#include "writers/formats/excel/xls/XlsOracle.h"

namespace rowspill::test {
namespace {

std::string Fixture() { return std::string(ROWSPILL_XLS_TEST_DIR) + "/data/edit-fixture.xls"; }

// Each test edits a fresh copy of the fixture in a temporary folder. before_ keeps the digest of
// each sheet of that copy, taken before any edit.
class XlsEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp also skips the test body.
    if (!HaveXlrd()) GTEST_SKIP() << "python3-xlrd is not installed";
    input_ = dir_.File("in.xls");
    output_ = dir_.File("out.xls");
    std::filesystem::copy_file(Fixture(), input_);
    before_ = SheetDigests(input_);
    // Later tests rely on the three sheets Summary, Data and Notes.
    ASSERT_EQ(before_.size(), 3u);
  }
  // Digests of the named sheets must not have changed.
  void ExpectKept(std::initializer_list<const char*> names) {
    const auto after = SheetDigests(output_);
    for (const char* name : names) {
      // Asserted first, so a missing sheet fails here instead of at() throwing std::out_of_range.
      ASSERT_EQ(after.count(name), 1u) << name;
      EXPECT_EQ(after.at(name), before_.at(name)) << "sheet " << name << " changed";
    }
  }
  void ExpectInputUntouched() { EXPECT_EQ(ReadFileBytes(input_), ReadFileBytes(Fixture())); }

  TempDir dir_;
  std::string input_;
  std::string output_;
  std::map<std::string, std::string> before_;
};

TEST_F(XlsEdit, ReadsSheetNamesWithRowCounts) {
  // The output path is empty and nothing is saved; only the sheet list is read.
  auto wb = OpenXlsWorkbook(input_, "");
  const auto sheets = wb->Sheets();
  ASSERT_EQ(sheets.size(), 3u);
  EXPECT_EQ(sheets[0].Name, "Summary");
  EXPECT_EQ(sheets[0].UsedRows, 3);
  EXPECT_EQ(sheets[1].Name, "Data");
  EXPECT_EQ(sheets[1].UsedRows, 4);
  EXPECT_EQ(sheets[2].Name, "Notes");
  EXPECT_EQ(sheets[2].UsedRows, 2);
}

TEST_F(XlsEdit, AppendKeepsEveryOtherSheetAndTheFormulasSeeTheNewRows) {
  {
    auto wb = OpenXlsWorkbook(input_, output_);
    // The lookup ignores case, so "data" finds "Data". The call returns the first free row: rows 0
    // to 3 hold the header and three data rows, giving 4.
    EXPECT_EQ(wb->BeginAppendSheet("data"), 4);
    wb->WriteText(0, "delta");
    wb->WriteNumber(1, 100);
    wb->EndRow();
    wb->WriteText(0, "\xC3\xA9psilon");
    wb->WriteNumber(1, 200.5);
    wb->EndRow();
    wb->EndSheet();
    // Sheets() already counts the appended rows before Save: 4 + 2 = 6.
    EXPECT_EQ(wb->Sheets()[1].UsedRows, 6);
    wb->Save();
  }
  ExpectInputUntouched();
  ExpectKept({"Summary", "Notes"});
  const auto sheets = XlrdSheets(output_);
  ASSERT_EQ(sheets.size(), 3u);
  const TXlrdSheet& data = sheets[1];
  ASSERT_EQ(data.Rows, 6);
  // xlrd reports texts in quotes and numbers as floats, so 100 reads "100.0".
  EXPECT_EQ(data.At(0, 0), "\"Name\"");
  EXPECT_EQ(data.At(3, 0), "\"gamma\"");
  EXPECT_EQ(data.At(3, 1), "30.25");
  EXPECT_EQ(data.At(4, 0), "\"delta\"");
  EXPECT_EQ(data.At(4, 1), "100.0");
  EXPECT_EQ(data.At(5, 0), "\"\xC3\xA9psilon\"");
  EXPECT_EQ(data.At(5, 1), "200.5");
  EXPECT_EQ(sheets[2].At(1, 0), "\"keep me\"");

  // Appending again continues below the rows just written.
  const std::string third = dir_.File("third.xls");
  {
    // The first edit's output becomes the input of this one, so appending starts at row 6.
    auto wb = OpenXlsWorkbook(output_, third);
    EXPECT_EQ(wb->BeginAppendSheet("Data"), 6);
    wb->WriteText(0, "zeta");
    wb->EndRow();
    wb->Save();
  }
  EXPECT_EQ(XlrdSheets(third)[1].At(6, 0), "\"zeta\"");

  // The checks above still count when LibreOffice is missing and the rest is skipped.
  if (!HaveLibreOffice()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  const auto csv = LibreOfficeCsv(output_, dir_.Path().string());
  ASSERT_EQ(csv.count("Summary"), 1u);
  // The formulas are live: the total and the count include the new rows.
  EXPECT_NE(csv.at("Summary").find("Total,361.25"), std::string::npos) << csv.at("Summary");
  EXPECT_NE(csv.at("Summary").find("Rows,5"), std::string::npos) << csv.at("Summary");
  EXPECT_NE(csv.at("Summary").find("keep me"), std::string::npos) << csv.at("Summary");
  EXPECT_NE(csv.at("Data").find("\xC3\xA9psilon,200.5"), std::string::npos) << csv.at("Data");
}

TEST_F(XlsEdit, ReplaceKeepsPositionAndOtherSheets) {
  {
    auto wb = OpenXlsWorkbook(input_, output_);
    // Replacing empties the sheet, so writing starts again at row 0 while the sheet keeps second
    // place.
    wb->BeginReplaceSheet("Data");
    wb->WriteText(0, "Name");
    wb->WriteText(1, "Amount");
    wb->EndRow();
    wb->WriteText(0, "only");
    wb->WriteNumber(1, 5);
    wb->EndRow();
    wb->EndSheet();
    wb->Save();
  }
  ExpectInputUntouched();
  ExpectKept({"Summary", "Notes"});
  const auto sheets = XlrdSheets(output_);
  ASSERT_EQ(sheets.size(), 3u);
  EXPECT_EQ(sheets[1].Name, "Data");
  EXPECT_EQ(sheets[1].Rows, 2);
  EXPECT_EQ(sheets[1].At(1, 0), "\"only\"");
  EXPECT_EQ(sheets[1].At(1, 1), "5.0");

  if (!HaveLibreOffice()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  const auto csv = LibreOfficeCsv(output_, dir_.Path().string());
  // Only the single amount 5 remains for the total.
  EXPECT_NE(csv.at("Summary").find("Total,5"), std::string::npos) << csv.at("Summary");
}

// Sheets are referred to by position inside the workbook; a sheet added in
// front of others must leave every formula pointing at the same sheet.
TEST_F(XlsEdit, NewSheetBeforeOthersKeepsFormulaReferences) {
  {
    auto wb = OpenXlsWorkbook(input_, output_);
    // The second argument names the sheet to insert before, so "Added" lands between Summary and
    // Data.
    wb->BeginNewSheet("Added", "Data");
    wb->WriteText(0, "new");
    wb->WriteNumber(1, 999);
    wb->EndRow();
    wb->EndSheet();
    wb->BeginNewSheet("Temporary", "");
    wb->EndSheet();
    // Delete lookup ignores case as well.
    wb->DeleteSheet("temporary");
    wb->RenameSheet("Notes", "Remarks");
    // Sheets the formulas use can not go.
    EXPECT_THROW(wb->DeleteSheet("Data"), EWorkbookError);
    EXPECT_THROW(wb->DeleteSheet("Remarks"), EWorkbookError);
    // A case-only variant of an existing name is a duplicate.
    EXPECT_THROW(wb->BeginNewSheet("ADDED", ""), EWorkbookError);
    wb->Save();
  }
  // Notes is left out because that name is now Remarks.
  ExpectKept({"Summary", "Data"});
  const auto sheets = XlrdSheets(output_);
  ASSERT_EQ(sheets.size(), 4u);
  EXPECT_EQ(sheets[0].Name, "Summary");
  EXPECT_EQ(sheets[1].Name, "Added");
  EXPECT_EQ(sheets[2].Name, "Data");
  EXPECT_EQ(sheets[3].Name, "Remarks");
  EXPECT_EQ(sheets[1].At(0, 1), "999.0");

  if (!HaveLibreOffice()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  const auto csv = LibreOfficeCsv(output_, dir_.Path().string());
  ASSERT_EQ(csv.count("Summary"), 1u);
  const std::string& summary = csv.at("Summary");
  // The totals stay at their original values and leave out the 999 in "Added", so the formulas
  // still read Data and the renamed sheet.
  EXPECT_NE(summary.find("Total,60.75"), std::string::npos) << summary;
  EXPECT_NE(summary.find("Rows,3"), std::string::npos) << summary;
  EXPECT_NE(summary.find("Last note,keep me"), std::string::npos) << summary;
  EXPECT_NE(csv.at("Added").find("new,999"), std::string::npos);
}

// Our own workbooks carry INDEX and DBCELL records; appended rows extend
// them, starting mid-block, and the other sheet keeps its bytes.
TEST(XlsEditOwn, AppendExtendsTheRowIndex) {
  if (!HaveXlrd()) GTEST_SKIP() << "python3-xlrd is not installed";
  TempDir dir;
  const std::string first = dir.File("first.xls");
  const std::string second = dir.File("second.xls");
  {
    // An empty input path starts a new workbook.
    auto wb = OpenXlsWorkbook("", first);
    // A gets 40 rows and B gets 70, each with text in column 0 and the row number in column 3.
    for (const auto& [name, rows] : {std::pair<std::string, int>{"A", 40}, {"B", 70}}) {
      wb->BeginNewSheet(name, "");
      for (int r = 0; r < rows; ++r) {
        wb->WriteText(0, name + std::to_string(r));
        wb->WriteNumber(3, r);
        wb->EndRow();
      }
      wb->EndSheet();
    }
    wb->Save();
  }
  ASSERT_EQ(XlsStructure(first), "ok");
  {
    auto wb = OpenXlsWorkbook(first, second);
    ASSERT_EQ(wb->BeginAppendSheet("A"), 40);
    // Rows 40 to 89 get text in column 1 only, giving 90 rows.
    for (int r = 40; r < 90; ++r) {
      wb->WriteText(1, "A" + std::to_string(r));
      wb->EndRow();
    }
    wb->Save();
  }
  EXPECT_EQ(XlsStructure(second), "ok");
  // B was not touched, so its digest must match the one in the first file.
  EXPECT_EQ(SheetDigests(second).at("B"), SheetDigests(first).at("B"));
  const auto sheets = XlrdSheets(second);
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(sheets[0].Rows, 90);
  // Columns 0 to 3 come from the first file's rows; the appended column 1 adds none.
  EXPECT_EQ(sheets[0].Cols, 4);
  EXPECT_EQ(sheets[0].At(39, 0), "\"A39\"");
  EXPECT_EQ(sheets[0].At(39, 3), "39.0");
  EXPECT_EQ(sheets[0].At(89, 1), "\"A89\"");
  EXPECT_EQ(sheets[1].At(69, 0), "\"B69\"");
}

}  // namespace
}  // namespace rowspill::test
