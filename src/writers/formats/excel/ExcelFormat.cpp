/*
 * Describes the Excel format: its type name, the xls and xlsx file types with their dialog
 * filters, its dialogs, and the factories for export options and for the per-item folder set.
 */
#include "writers/formats/excel/ExcelFormat.h"

#include "writers/formats/excel/ExcelExportOptions.h"
#include "writers/formats/excel/ExcelFolderContainOptions.h"

namespace rowspill {

TFileFormatDescription ExcelFormat() {
  TFileFormatDescription d;
  d.Type = {"Excel", "Excel"};
  d.FileTypes = {{"xls (excel)", "xls", "Excel file (*.xls)|*.xls"},
                 {"xlsx (excel 2007)", "xlsx", "Excel 2007 file (*.xlsx)|*.xlsx"}};
  d.DestDialog = "TSaveExcelDlg";
  d.DestSetDialog = "TSaveExcelSetDlg";
  d.SetContainName = "ExcelFolderContain";
  d.ViewsInSystemProgram = true;
  // Each call builds a fresh options object owned by the caller.
  d.NewOptions = [] { return std::unique_ptr<TFileExportOptions>(std::make_unique<TExcelExportOptions>()); };
  // One workbook per item, whatever the type word.
  d.NewSetContain = [](const std::string&) {
    return std::unique_ptr<TDestSetContainOptions>(std::make_unique<TExcelFolderContainOptions>());
  };
  return d;
}

}  // namespace rowspill
