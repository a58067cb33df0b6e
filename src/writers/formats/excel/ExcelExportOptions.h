// TExcelExportOptions: the choices of an Excel export: the sheet name, the
// rows per sheet (header included), the save type ("Replace" a sheet, or
// another word to append to it) and whether an existing file is replaced
// as a whole. Keys "SheetName", "SaveType", "RecordLimit" (an integer,
// 65536 when missing) and "ReplaceExistFile" (written "-1"/"0").
#pragma once

#include <cstdint>
#include <string>

#include "writers/FileExportOptions.h"

namespace rowspill {

class TExcelExportOptions : public TFileExportOptions {
 public:
  std::string SheetName;
  std::string SaveType;
  int64_t RecordLimit = 65536;
  bool ReplaceExistFile = false;

  void SaveToIni(TIniFile& ini, const std::string& section) const override;
  void LoadFromIni(const TIniFile& ini, const std::string& section) override;
  std::string ClassName() const override { return "TExcelExportOptions"; }

  // Copies the four fields; raises EInvalidCast for another class.
  void AssignFrom(const TFileExportOptions& other) override;
  // A new TDirectExcelWriter.
  void CreateWriter() override;
  // SetSheetName, SetRecordLimit, SetSaveType; then, when the output file
  // exists, BackupExisting(ReplaceExistFile).
  void ConfigWriter() override;
  // "Sheet: " + SheetName.
  std::string GetDesc() const override { return "Sheet: " + SheetName; }
  // Empty: the extension comes from the file name or the set's file type.
  std::string GetDefaultExt() const override { return std::string(); }
};

}  // namespace rowspill
