#include "source/SourceQueryOptions.h"

#include "base/Errors.h"
#include "base/IniFile.h"
#include "base/StrUtils.h"

namespace rowspill {

namespace {
const char* const LineBreakMark = "{<br>}";
}  // namespace

void TSourceQueryOptions::SaveToIni(TIniFile& ini, const std::string& section) const {
  // CR LF first; a lone LF or CR (pasted text) must not cut the INI line
  // either, and reads back as CR LF like every other break.
  std::string text = ReplaceAll(Sql, "\r\n", LineBreakMark);
  text = ReplaceAll(text, "\n", LineBreakMark);
  text = ReplaceAll(text, "\r", LineBreakMark);
  ini.WriteString(section, "Sql", text);
}

void TSourceQueryOptions::LoadFromIni(const TIniFile& ini, const std::string& section) {
  Sql = ReplaceAll(ini.ReadString(section, "Sql", ""), LineBreakMark, "\r\n");
}

bool TSourceQueryOptions::Equals(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TSourceQueryOptions*>(&other);
  if (o == nullptr) throw EInvalidCast();
  return Trim(Sql) == Trim(o->Sql);
}

}  // namespace rowspill
