#include "writers/formats/excel/ExcelFormat.h"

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
  return d;
}

}  // namespace rowspill
