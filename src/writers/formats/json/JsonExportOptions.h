// TJsonExportOptions: the choices of a JSON export: the layout ("JsonFormat":
// "Array With Name" when absent, "Array Without Name", "One By One", or any
// other name for one object per line) and the array name of the first
// layout ("ArrayName", empty by default: the writer then takes the table
// name, or the file name).
#pragma once

#include <string>

#include "writers/FileExportOptions.h"

namespace rowspill {

// The layouts the export view offers, in its order.
inline const char* const kJsonFormats[] = {"Array With Name", "Array Without Name", "MongoDB Export Format",
                                           "One By One"};

class TJsonExportOptions : public TFileExportOptions {
 public:
  std::string JsonFormat = "Array With Name";
  std::string ArrayName;

  void SaveToIni(TIniFile& ini, const std::string& section) const override;
  void LoadFromIni(const TIniFile& ini, const std::string& section) override;
  // Two objects are equal when their layouts are; the array name follows
  // the table and does not count.
  bool Equals(const TDataConvertModel& other) const override;
  std::string ClassName() const override { return "TJsonExportOptions"; }

  // A new TJsonWriter.
  void CreateWriter() override;
  // The layout, the array name and the destination table structure.
  void ConfigWriter() override;
  // ArrayName <- name.
  void SetTableName(const std::string& name) override { ArrayName = name; }
  std::string GetDefaultExt() const override { return "json"; }
  // What the export view says before it moves on ("Choice JSON Format" for
  // an empty layout), or empty.
  std::string CheckChoices() const { return JsonFormat.empty() ? "Choice JSON Format" : std::string(); }
};

}  // namespace rowspill
