/*
 * Stores the settings of a destination set that writes one Excel workbook per item into a folder,
 * and fills each item's file destination from those settings.
 */
#include "writers/formats/excel/ExcelFolderContainOptions.h"

#include "base/Errors.h"
#include "base/IniFile.h"
#include "base/StrUtils.h"
#include "writers/FileDestOptions.h"
#include "writers/FileNames.h"
#include "writers/formats/excel/ExcelExportOptions.h"

namespace rowspill {

void TExcelFolderContainOptions::SaveToIni(TIniFile& ini, const std::string& section) const {
  ini.WriteString(section, "DestFolder", DestFolder);
  ini.WriteString(section, "FileType", FileType);
  ini.WriteInteger(section, "RecordLimit", RecordLimit);
}

void TExcelFolderContainOptions::LoadFromIni(const TIniFile& ini, const std::string& section) {
  DestFolder = ini.ReadString(section, "DestFolder", "");
  // An empty DestFolder falls back to the "DataFolder" key.
  if (DestFolder.empty()) DestFolder = ini.ReadString(section, "DataFolder", "");
  FileType = ini.ReadString(section, "FileType", "");
  std::string limit = Trim(ini.ReadString(section, "RecordLimit", ""));
  auto value = TryStrToInt64(limit);
  RecordLimit = limit.empty() ? 65536 : value ? *value : 65536;
}

std::string TExcelFolderContainOptions::Extension() const {
  // The comparison is exact, so any other spelling or case of FileType yields an empty extension.
  if (FileType == "Xls (Excel)") return "xls";
  if (FileType == "Xlsx (Excel 2007)") return "xlsx";
  return std::string();
}

void TExcelFolderContainOptions::MakeItemDest(TDestOptions& itemDest, const TDestItemRef& item) {
  auto* dest = dynamic_cast<TFileDestOptions*>(&itemDest);
  if (!dest) throw EInvalidCast();
  auto* excel = dynamic_cast<TExcelExportOptions*>(&dest->ExportOptions());
  if (!excel) throw EInvalidCast();
  dest->FileOptions.DestFile =
      IncludeTrailingPathDelimiter(DestFolder) + SanitizeItemName(item.ItemName) + "." + Extension();
  excel->SheetName = item.TableName;
  // Replacing the whole file together with a "Replace" save makes each run rebuild the workbook
  // rather than add to an earlier one.
  excel->ReplaceExistFile = true;
  excel->SaveType = "Replace";
  excel->RecordLimit = RecordLimit;
}

}  // namespace rowspill
