// What the Excel export view asks of an existing workbook and of a file
// name before an export runs: the workbook's sheets with their row counts,
// and the rows a sheet of that kind of file holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "writers/formats/excel/Workbook.h"

namespace rowspill {

// The sheets of an existing .xls or .xlsx file, in workbook order, with
// their row counts. Raises EConvertError "Can not read file "<name>" as
// Excel file: <reason>" when the file can not be read as a workbook.
std::vector<TSheetInfo> ReadExcelSheets(const std::string& fileName);

// "Records Per Sheet" for a file name: 1048576 when it ends in ".xlsx" or
// ".xlsb", else 65536.
int64_t SheetRecordsFor(const std::string& fileName);
// The message for a "Records Per Sheet" beyond what the file holds ("xls
// file sheet max records 65536." / "xlsx file sheet max records 1048576."),
// or nothing when the value fits.
std::optional<std::string> CheckSheetRecords(const std::string& fileName, int64_t records);

}  // namespace rowspill
