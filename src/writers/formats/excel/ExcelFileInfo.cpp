/*
 * Answers the Excel view's questions about the sheets of an existing workbook and about how many
 * rows a sheet of a given file name may hold.
 */
#include "writers/formats/excel/ExcelFileInfo.h"

#include "base/StrUtils.h"
#include "writers/formats/excel/ExcelWriter.h"

namespace rowspill {

std::vector<TSheetInfo> ReadExcelSheets(const std::string& fileName) {
  try {
    auto book = TExcelWriter::IsExcel2007Name(fileName) ? OpenXlsxWorkbook(fileName, std::string())
                                                        : OpenXlsWorkbook(fileName, std::string());
    return book->Sheets();
  } catch (const EConvertError& e) {
    // Only EConvertError is reworded to include the file name; other exceptions pass through
    // unchanged.
    throw EConvertError("Can not read file \"" + fileName + "\" as Excel file: " + e.what());
  }
}

int64_t SheetRecordsFor(const std::string& fileName) {
  return EndsText(".xlsx", fileName) || EndsText(".xlsb", fileName) ? 1048576 : 65536;
}

std::optional<std::string> CheckSheetRecords(const std::string& fileName, int64_t records) {
  int64_t most = SheetRecordsFor(fileName);
  // A count equal to the limit fits: 65536 rows into "a.xls" gives no message, while 65537 gives
  // one.
  if (records <= most) return std::nullopt;
  return most == 65536 ? std::string("xls file sheet max records 65536.")
                       : std::string("xlsx file sheet max records 1048576.");
}

}  // namespace rowspill
