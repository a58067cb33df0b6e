// The workbook views: rows per sheet by file kind and their messages, the
// sheets an existing workbook offers, "Replace Existing File" only for an
// existing file, the sheet-name check, and the folder page's checks.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>

#include <filesystem>

#include "base/FileIO.h"
#include "formats/FormatTestSupport.h"
#include "support/WorkbookOracle.h"
#include "ui/FileNameEdit.h"
#include "writers/formats/excel/ExcelExportOptions.h"
#include "writers/formats/excel/ExcelFolderContainOptions.h"

namespace rowspill::test {
namespace {

namespace fs = std::filesystem;

// One try at typing a record limit after a file name has set the file kind.
struct RecordsCase {
  const char* file;
  int64_t startsAt;     // what the file name sets
  int typed;            // entered into "Records Per Sheet"
  const char* message;  // empty: accepted
  int64_t expected;     // the value afterwards
};

TEST(ExcelView, RecordsPerSheetFollowTheFileKindAndRefuseMore) {
  // Over the kind's limit the message appears and both box and options fall back to the limit, for
  // example "a.xls" with 65537 gives 65536; "a.xlsm" gets the xls limit of 65536 while "a.xlsb"
  // gets 1048576.
  const RecordsCase cases[] = {
      {"a.xls", 65536, 65536, "", 65536},
      {"a.xls", 65536, 65537, "xls file sheet max records 65536.", 65536},
      {"a.xlsm", 65536, 70000, "xls file sheet max records 65536.", 65536},
      {"a.xlsx", 1048576, 70000, "", 70000},
      {"a.xlsb", 1048576, 1048576, "", 1048576},
      {"a.xlsx", 1048576, 1048577, "xlsx file sheet max records 1048576.", 1048576},
      {"a.xls", 65536, 100, "", 100},
  };
  for (const RecordsCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.typed));
    // A fresh log and page per case, so Last and the starting value come from this case alone.
    MessageLog messages;
    TExcelExportOptions options;
    FormatPage page("Excel", false, options);
    // The file name comes first, since it sets the starting limit.
    page.Controller->FileNameChanged(c.file);
    auto* box = page.Get<QSpinBox>("edtRecordLimit");
    EXPECT_EQ(box->value(), c.startsAt);
    box->setValue(c.typed);
    EXPECT_EQ(messages.Last(), c.message);
    EXPECT_EQ(box->value(), c.expected);
    EXPECT_EQ(options.RecordLimit, c.expected);
  }
}

TEST(ExcelView, AnExistingWorkbookOffersItsSheetsWithRowsAndMayBeReplaced) {
  // Needs openpyxl to write the sample workbook.
  SKIP_WITHOUT("openpyxl");
  TempDir dir;
  const std::string book = dir.File("book.xlsx");
  // Three sheets: "Orders" with a cell, "Empty" with none, "Lines" with a cell at B3.
  RunPython(
      "import sys, openpyxl\n"
      "wb = openpyxl.Workbook(); ws = wb.active; ws.title = 'Orders'; ws['A1'] = 'id'\n"
      "wb.create_sheet('Empty')\n"
      "wb.create_sheet('Lines')['B3'] = 7\n"
      "wb.save(sys.argv[1])\n",
      {book});
  MessageLog messages;
  TExcelExportOptions options;
  FormatPage page("Excel", false, options);
  auto* sheets = page.Get<QComboBox>("cbbSheetName");
  auto* replace = page.Get<QCheckBox>("chkReplaceExistFile");

  // A file that does not exist yet gives nothing to replace and only the default sheet "Data".
  page.Controller->FileNameChanged(dir.File("new.xlsx"));
  EXPECT_FALSE(replace->isEnabled());
  ASSERT_EQ(sheets->count(), 1);
  EXPECT_EQ(sheets->currentText(), "Data");

  // Clears the typed name before the existing workbook is chosen.
  sheets->setEditText("");
  page.Controller->FileNameChanged(book);
  EXPECT_TRUE(replace->isEnabled());
  QStringList offered;
  for (int i = 0; i < sheets->count(); ++i) offered << sheets->itemText(i);
  // The sheet with no cells is left out, and the default "Data" comes last.
  EXPECT_EQ(offered, (QStringList{"Orders", "Lines", "Data"}));
  // Index 1 is "Lines".
  sheets->setCurrentIndex(1);
  replace->setChecked(true);
  EXPECT_EQ(options.SheetName, "Lines");
  EXPECT_TRUE(options.ReplaceExistFile);
  // Checking the box also sets the save type to "Replace".
  EXPECT_EQ(options.SaveType, "Replace");
  EXPECT_TRUE(messages.Texts.empty()) << messages.Last();

  // The file goes away: nothing left to replace.
  page.Controller->FileNameChanged(dir.File("other.xlsx"));
  EXPECT_FALSE(replace->isEnabled());
  EXPECT_FALSE(options.ReplaceExistFile);
  // The chosen sheet name is kept even though the replace flag is cleared.
  EXPECT_EQ(options.SheetName, "Lines");
}

TEST(ExcelView, AFileThatIsNoWorkbookIsReportedOnceAndAnEmptySheetNameRefused) {
  TempDir dir;
  const std::string bad = dir.File("bad.xlsx");
  // Bytes that are not a workbook, under a workbook extension.
  WriteFileBytes(bad, "not a workbook");
  MessageLog messages;
  TExcelExportOptions options;
  FormatPage page("Excel", false, options);
  page.Controller->FileNameChanged(bad);
  ASSERT_EQ(messages.Texts.size(), 1u);
  // rfind with start 0 tests that the message begins with the given text.
  EXPECT_EQ(messages.Last().rfind("Can not read file \"" + bad + "\" as Excel file: ", 0), 0u) << messages.Last();
  page.Controller->FileNameChanged(bad + "x");
  page.Controller->FileNameChanged(bad);
  // Leaving the bad file and choosing it again gives no second message.
  EXPECT_EQ(messages.Texts.size(), 1u);

  auto* sheets = page.Get<QComboBox>("cbbSheetName");
  // A name of spaces counts as empty.
  sheets->setEditText("  ");
  EXPECT_FALSE(page.Controller->Validate());
  EXPECT_EQ(messages.Last(), "choice or input sheet name");
  // A refused check moves the focus to the field at fault.
  EXPECT_TRUE(HasFocus(sheets));
  sheets->setEditText("Sales");
  EXPECT_TRUE(page.Controller->Validate());
  EXPECT_EQ(options.SheetName, "Sales");
}

TEST(ExcelSetView, FolderAndFileTypeChecks) {
  TempDir dir;
  MessageLog messages;
  TExcelFolderContainOptions options;
  // The folder page of the workbook set.
  FormatPage page("ExcelSet", true, options);
  auto* folder = page.Get<TFileNameEdit>("edtDataFolder");
  auto* type = page.Get<QComboBox>("cbbFileType");
  auto* box = page.Get<QSpinBox>("edtRecordLimit");
  // Two file types; the first, xls, is chosen, with its limit of 65536.
  ASSERT_EQ(type->count(), 2);
  EXPECT_EQ(type->currentText(), "Xls (Excel)");
  EXPECT_EQ(box->value(), 65536);

  const struct {
    std::string folder;
    std::string message;
  } cases[] = {
      {"", "Please choice data file folder."},
      {dir.File("missing"), "Directory \"" + dir.File("missing") + "\" not exists."},
      {dir.Path().string(), ""},
  };
  for (const auto& c : cases) {
    // Each case starts with an empty log; an accepted folder must log nothing.
    messages.Texts.clear();
    folder->SetText(QString::fromStdString(c.folder));
    EXPECT_EQ(page.Controller->Validate(), c.message.empty()) << c.folder;
    EXPECT_EQ(messages.Last(), c.message);
  }
  // The last accepted folder is what the options keep.
  EXPECT_EQ(options.DestFolder, dir.Path().string());

  box->setValue(70000);
  EXPECT_EQ(messages.Last(), "xls file sheet max records 65536.");
  EXPECT_EQ(box->value(), 65536);
  type->setCurrentIndex(1);
  // Switching to xlsx raises the limit to the xlsx maximum.
  EXPECT_EQ(box->value(), 1048576);
  box->setValue(70000);
  EXPECT_EQ(options.FileType, "Xlsx (Excel 2007)");
  EXPECT_EQ(options.RecordLimit, 70000);
  // The extension follows the chosen file type.
  EXPECT_EQ(options.Extension(), "xlsx");

  // A saved set loads back into the page (the session is read after the
  // page is made, as when a session file opens).
  TExcelFolderContainOptions saved;
  FormatPage again("ExcelSet", true, saved);
  // Options are changed only after the page exists and then loaded into it.
  saved.DestFolder = dir.Path().string();
  saved.FileType = "Xls (Excel)";
  saved.RecordLimit = 1000;
  again.Controller->LoadSessionOptions();
  // Index 0 is the saved "Xls (Excel)".
  EXPECT_EQ(again.Get<QComboBox>("cbbFileType")->currentIndex(), 0);
  EXPECT_EQ(again.Get<QSpinBox>("edtRecordLimit")->value(), 1000);
  EXPECT_EQ(again.Get<TFileNameEdit>("edtDataFolder")->Text().toStdString(), dir.Path().string());
}

}  // namespace
}  // namespace rowspill::test
