#include "writers/formats/excel/ExcelWriter.h"

#include <sys/stat.h>

#include "base/Errors.h"
#include "base/StrUtils.h"
#include "writers/FileNames.h"
#include "writers/formats/excel/Workbook.h"

namespace rowspill {

namespace {

// Room left in a 31-character sheet name for "_2" ... "_999".
constexpr size_t kBaseNameLength = 28;
constexpr size_t kSheetNameLength = 31;
// Excel 97 sheets have 256 columns; the format's rule keeps one spare.
constexpr int kXlsMaxFields = 255;
constexpr int kXlsxMaxFields = 16384;

std::string Extension(const std::string& fileName) {
  size_t slash = fileName.find_last_of('/');
  size_t dot = fileName.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  return fileName.substr(dot);
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

bool TExcelWriter::IsExcel2007Name(const std::string& fileName) {
  std::string ext = LowerCase(Extension(fileName));
  return ext == ".xlsx" || ext == ".xlsb" || ext == ".xlsm";
}

int64_t TExcelWriter::DefaultRecordLimit(const std::string& fileName) {
  return IsExcel2007Name(fileName) ? 1048576 : 65536;
}

void TExcelWriter::SetSheetName(const std::string& name) {
  SheetBaseName = TruncateUtf16(name, kBaseNameLength);
  SheetName = SheetBaseName;
  SheetCounter = 1;
}

void TExcelWriter::BackupExisting(bool replace) {
  // The earlier file is kept as ".bak" when the new workbook is put in its
  // place (and stays untouched if the export fails); here only the choice
  // between a new workbook and an edit of the existing one is made.
  replaceExisting_ = replace;
}

std::string TExcelWriter::ContinuationName(int counter) const {
  std::string suffix = "_" + std::to_string(counter);
  return TruncateUtf16(SheetBaseName, kSheetNameLength - suffix.size()) + suffix;
}

void TExcelWriter::BeforeWork() {
  ForceFileDir();
  NeedNewSheet = true;
  const std::string& file = RealFileName();
  if (LowerCase(Extension(file)) == ".xlsb")
    throw EConvertError("Xlsb (Excel binary workbook) files can not be written, please use the .xlsx extension.");
  const bool excel2007 = IsExcel2007Name(file);
  if (!excel2007 && GetWriteColumnCount() > kXlsMaxFields)
    throw EConvertError("Field count is more then Xls file max column count 255, please try Xlsx (Excel 2007) format.");
  if (excel2007 && GetWriteColumnCount() > kXlsxMaxFields)
    throw EConvertError("Field count is more then Xlsx file max column count 16384.");
  // A limit beyond what the format holds would fail in the middle of the
  // export; the format's own limit applies instead.
  if (RecordLimit <= 0 || RecordLimit > DefaultRecordLimit(file)) RecordLimit = DefaultRecordLimit(file);
  Typed = FieldTypes().Count() > 0;
  if (SheetBaseName.empty()) SetSheetName("Data");
  SheetCounter = 1;
  SheetName = SheetBaseName;
  NewFile = replaceExisting_ || !FileExists(file);
  OpenWorkbook();
  NeedNewSheet = false;
  if (NewFile) {
    ClearSheets();
    AddSheet();
  } else if (LowerCase(SaveType) == "replace") {
    if (HasSheet(SheetName))
      ReplaceSheet();
    else
      AddSheet();
  } else {
    // Appending goes on in the last continuation sheet an earlier export
    // left ("Data_2", "Data_3", ...), and adds the sheet when it is missing.
    while (HasSheet(ContinuationName(SheetCounter + 1))) ++SheetCounter;
    if (SheetCounter > 1) SheetName = ContinuationName(SheetCounter);
    if (HasSheet(SheetName))
      ContinueSheet();
    else
      AddSheet();
  }
  SelectSheet();
  if (Row >= RecordLimit) NeedNewSheet = true;
}

void TExcelWriter::StartNextSheet() {
  ++SheetCounter;
  SheetName = ContinuationName(SheetCounter);
  RemoveSheet();
  AddSheet();
  SelectSheet();
  NeedNewSheet = false;
}

void TExcelWriter::SetValue(int index, std::string_view value) {
  if (NeedNewSheet) StartNextSheet();
  WriteCell(index, value);
}

void TExcelWriter::Write() {
  if (NeedNewSheet) StartNextSheet();  // a record without values still takes its row
  EndRow();
  ++Row;
  if (Row >= RecordLimit) NeedNewSheet = true;
}

void TExcelWriter::AfterWork() { CloseWorkbook(); }

}  // namespace rowspill
