/*
 * Saves and loads the four Excel export choices in an INI section, copies them between options of
 * the same class, and passes them to a new TDirectExcelWriter before the export runs.
 */
#include "writers/formats/excel/ExcelExportOptions.h"

#include <sys/stat.h>

#include "base/Errors.h"
#include "base/IniFile.h"
#include "base/StrUtils.h"
#include "writers/formats/excel/DirectExcelWriter.h"

namespace rowspill {

void TExcelExportOptions::SaveToIni(TIniFile& ini, const std::string& section) const {
  ini.WriteString(section, "SheetName", SheetName);
  ini.WriteString(section, "SaveType", SaveType);
  ini.WriteInteger(section, "RecordLimit", RecordLimit);
  ini.WriteString(section, "ReplaceExistFile", BoolToStr(ReplaceExistFile));
}

void TExcelExportOptions::LoadFromIni(const TIniFile& ini, const std::string& section) {
  SheetName = ini.ReadString(section, "SheetName", "");
  SaveType = ini.ReadString(section, "SaveType", "");
  // Read as text: a limit beyond 32 bits is still a number the writer
  // bounds by the format's own limit, never a silent default.
  std::string limit = Trim(ini.ReadString(section, "RecordLimit", ""));
  auto value = TryStrToInt64(limit);
  // A missing or non-integer limit becomes 65536. A value such as "5000000000" is kept here, and
  // BeforeWork later replaces it with the format's own limit.
  RecordLimit = limit.empty() ? 65536 : value ? *value : 65536;
  ReplaceExistFile = ini.ReadBool(section, "ReplaceExistFile", false);
}

void TExcelExportOptions::AssignFrom(const TFileExportOptions& other) {
  const auto* o = dynamic_cast<const TExcelExportOptions*>(&other);
  // Only another TExcelExportOptions can be copied from.
  if (!o) throw EInvalidCast();
  SheetName = o->SheetName;
  SaveType = o->SaveType;
  RecordLimit = o->RecordLimit;
  ReplaceExistFile = o->ReplaceExistFile;
}

void TExcelExportOptions::CreateWriter() { SetWriter(std::make_unique<TDirectExcelWriter>()); }

void TExcelExportOptions::ConfigWriter() {
  auto* w = dynamic_cast<TExcelWriter*>(Writer());
  if (!w) throw EInvalidCast();
  w->SetSheetName(SheetName);
  w->SetRecordLimit(RecordLimit);
  w->SetSaveType(SaveType);
  struct stat st;
  // BackupExisting runs only when the output file exists. Otherwise replaceExisting_ keeps its
  // default, and BeforeWork treats the missing file as new anyway.
  if (!w->RealFileName().empty() && ::stat(w->RealFileName().c_str(), &st) == 0) w->BackupExisting(ReplaceExistFile);
}

}  // namespace rowspill
