#include "model/ConvertRowsSelectOptions.h"

#include "base/IniFile.h"
#include "base/StrUtils.h"

namespace rowspill {

bool TConvertRowsSelectOptions::IsPart() const { return LowerCase(LoadRowsType) == "part"; }

void TConvertRowsSelectOptions::SaveToIni(TIniFile& ini, const std::string& section) const {
  ini.WriteString(section, "LoadRowsType", LoadRowsType);
  ini.WriteInteger(section, "LoadRows", LoadRows);
  ini.WriteInteger(section, "SkipRows", SkipRows);
}

void TConvertRowsSelectOptions::LoadFromIni(const TIniFile& ini, const std::string& section) {
  LoadRowsType = ini.ReadString(section, "LoadRowsType", "");
  // A negative count has no meaning; reading it as the default keeps the row
  // window from being asked to move backwards.
  LoadRows = ini.ReadInteger(section, "LoadRows", 0);
  if (LoadRows < 0) LoadRows = 0;
  SkipRows = ini.ReadInteger(section, "SkipRows", 0);
  if (SkipRows < 0) SkipRows = 0;
}

}  // namespace rowspill
