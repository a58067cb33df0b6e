/*
 * Reads and writes the destination file and folder settings in an INI section. Loading falls back
 * to the keys of older sessions when the newer key is empty, while saving always writes the newer
 * keys.
 */
#include "writers/DestFileOptions.h"

#include <cstdlib>

#include "base/Errors.h"
#include "base/IniFile.h"
#include "services/Paths.h"

namespace rowspill {

std::string ReadEncodingKey(const TIniFile& ini, const std::string& section) {
  std::string encoding = ini.ReadString(section, "Encoding", "");
  if (!encoding.empty()) return encoding;
  // An empty "Encoding" means an older session, so the boolean "UseUnicode" decides.
  return ini.ReadBool(section, "UseUnicode", false) ? "Unicode" : "ANSI";
}

void TDestFileOptions::SaveToIni(TIniFile& ini, const std::string& section) const {
  ini.WriteString(section, "DestFile", DestFile);
  ini.WriteString(section, "Encoding", Encoding);
}

void TDestFileOptions::LoadFromIni(const TIniFile& ini, const std::string& section) {
  DestFile = ini.ReadString(section, "DestFile", "");
  if (DestFile.empty()) DestFile = ini.ReadString(section, "DataFile", "");
  Encoding = ReadEncodingKey(ini, section);
}

TDestFolderOptions::TDestFolderOptions() {
  std::string documents;
  try {
    documents = GetDocumentsFolder();
  } catch (const EConvertError&) {
    // A documents folder that cannot be made still names the default; the
    // export reports the folder when it tries to write there.
    const char* home = std::getenv("HOME");
    // With HOME unset this becomes "/Documents/", a path from the root.
    documents = std::string(home ? home : "") + "/Documents/";
  }
  // With the fallback and HOME=/home/user this gives "/home/user/Documents/export_tables".
  DestFolder = documents + "export_tables";
}

void TDestFolderOptions::SaveToIni(TIniFile& ini, const std::string& section) const {
  ini.WriteString(section, "DestFolder", DestFolder);
  ini.WriteString(section, "Encoding", Encoding);
}

void TDestFolderOptions::LoadFromIni(const TIniFile& ini, const std::string& section) {
  DestFolder = ini.ReadString(section, "DestFolder", "");
  // The older "DataFolder" key is read only when "DestFolder" is missing or empty.
  if (DestFolder.empty()) DestFolder = ini.ReadString(section, "DataFolder", "");
  Encoding = ReadEncodingKey(ini, section);
}

}  // namespace rowspill
