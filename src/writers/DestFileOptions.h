// TDestFileOptions and TDestFolderOptions: where a file destination writes
// (one file, or a folder of one file per item) and in which encoding.
// Plain value objects; keys "DestFile"/"DestFolder" (older sessions:
// "DataFile"/"DataFolder") and "Encoding" (older sessions: "UseUnicode").
#pragma once

#include <string>

#include "model/DataConvertModel.h"

namespace rowspill {

class TDestFileOptions : public TDataConvertModel {
 public:
  std::string DestFile;
  std::string Encoding = "ANSI";
  // Not saved: false when DestFile is already a final path whose "#" are
  // literal (a name made from a table name), so no date macro is expanded.
  bool ExpandMacros = true;

  void SaveToIni(TIniFile& ini, const std::string& section) const override;
  void LoadFromIni(const TIniFile& ini, const std::string& section) override;
  std::string ClassName() const override { return "TDestFileOptions"; }
};

class TDestFolderOptions : public TDataConvertModel {
 public:
  // DestFolder starts as the user's documents folder + "export_tables".
  TDestFolderOptions();

  std::string DestFolder;
  std::string Encoding = "ANSI";

  void SaveToIni(TIniFile& ini, const std::string& section) const override;
  void LoadFromIni(const TIniFile& ini, const std::string& section) override;
  std::string ClassName() const override { return "TDestFolderOptions"; }
};

// "Encoding", or for sessions older than that key "UseUnicode" (default 0):
// true gives "Unicode", false "ANSI".
std::string ReadEncodingKey(const TIniFile& ini, const std::string& section);

}  // namespace rowspill
