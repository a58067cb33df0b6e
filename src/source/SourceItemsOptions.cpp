#include "source/SourceItemsOptions.h"

#include "base/Errors.h"
#include "base/IniFile.h"
#include "base/StrUtils.h"

namespace rowspill {

void TSourceItemsOptions::SaveToIni(TIniFile& ini, const std::string& section) const {
  ini.WriteString(section, "SelectedItems", SelectedItems.CommaText());
}

void TSourceItemsOptions::LoadFromIni(const TIniFile& ini, const std::string& section) {
  for (const char* key : {"SelectedItems", "Tables", "Collections"}) {
    SelectedItems.SetCommaText(ini.ReadString(section, key, ""));
    if (!SelectedItems.Empty()) return;
  }
  SelectedItems.Clear();
  const std::string maps = ini.ReadString(section, "TableMaps", "");
  if (maps.empty()) return;
  for (const std::string& part : SplitList(maps, "|")) {
    if (Trim(part).empty()) continue;  // a stray "|" names nothing
    const size_t hash = part.find('#');
    if (hash == std::string::npos)
      throw EConvertError("TSourceItemsOptions.LoadFromFile, TableMaps entry without \"#\": " + part);
    const std::optional<bool> include = TryStrToBool(part.substr(0, hash));
    if (!include)
      throw EConvertError("TSourceItemsOptions.LoadFromFile, TableMaps flag is not a boolean: " + part);
    if (*include) SelectedItems.Add(part.substr(hash + 1));
  }
}

bool TSourceItemsOptions::Equals(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TSourceItemsOptions*>(&other);
  if (o == nullptr) throw EInvalidCast();
  return SelectedItems == o->SelectedItems;
}

}  // namespace rowspill
