// Built only while the XLS packaging (xls/) is not part of the source tree:
// an export to an Excel 97 name then fails with a plain message instead of
// the build failing to link.
#include "writers/formats/excel/Workbook.h"

namespace rowspill {

std::unique_ptr<TWorkbook> OpenXlsWorkbook(const std::string& existingPath, const std::string&) {
  throw EWorkbookError("Excel 97 (.xls) workbooks are not available in this build" +
                       (existingPath.empty() ? std::string() : " (\"" + existingPath + "\")") +
                       "; please use the .xlsx extension.");
}

}  // namespace rowspill
