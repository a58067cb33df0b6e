/*
 * Reads and writes the two misc options as keys of the given INI section.
 */
#include "model/ConvertMiscOptions.h"

#include "base/IniFile.h"

namespace rowspill {

void TConvertMiscOptions::SaveToIni(TIniFile& ini, const std::string& section) const {
  ini.WriteInteger(section, "ErrorsToAllow", ErrorsToAllow);
  ini.WriteString(section, "LogFile", LogFile);
}

void TConvertMiscOptions::LoadFromIni(const TIniFile& ini, const std::string& section) {
  // A file without the key gets 50, not the 0 of a new object; a key written as 0 reads back as 0.
  ErrorsToAllow = ini.ReadInteger(section, "ErrorsToAllow", DefaultErrorsToAllow);
  LogFile = ini.ReadString(section, "LogFile", "");
}

}  // namespace rowspill
