// TExcelFolderContainOptions: the set destination that writes one workbook
// per table into a folder. Each item's workbook is named after the item,
// with the extension of FileType ("Xls (Excel)" gives "xls", "Xlsx (Excel
// 2007)" "xlsx"), and holds one sheet named after the item's destination
// table, replacing the file of an earlier run. Keys "DestFolder" (read from
// "DataFolder" when empty), "FileType" and "RecordLimit" (65536 when
// missing); nothing else is saved.
#pragma once

#include <cstdint>
#include <string>

#include "model/DestSetContainOptions.h"

namespace rowspill {

class TExcelFolderContainOptions : public TDestSetContainOptions {
 public:
  std::string DestFolder;
  std::string FileType;
  int64_t RecordLimit = 65536;

  void SaveToIni(TIniFile& ini, const std::string& section) const override;
  void LoadFromIni(const TIniFile& ini, const std::string& section) override;
  std::string ClassName() const override { return "TExcelFolderContainOptions"; }

  // Raises EInvalidCast when `itemDest` is not a file destination with
  // Excel options.
  void MakeItemDest(TDestOptions& itemDest, const TDestItemRef& item) override;
  std::string GetFolder() const override { return DestFolder; }
  // "xls", "xlsx", or empty for another FileType.
  std::string Extension() const;
};

}  // namespace rowspill
