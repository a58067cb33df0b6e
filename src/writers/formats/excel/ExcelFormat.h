// The Excel format: XLS and XLSX workbooks (TExcelExportOptions, one
// workbook per item in a set through TExcelFolderContainOptions).
#pragma once

#include "writers/formats/FileFormat.h"

namespace rowspill {

TFileFormatDescription ExcelFormat();

}  // namespace rowspill
