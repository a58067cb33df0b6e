/*
 * Reads the chosen item names from the first list key that is not empty, falling back to the
 * include flags in "TableMaps".
 */
#include "model/SelectedItemKeys.h"

#include "base/Errors.h"
#include "base/IniFile.h"
#include "base/StrUtils.h"

namespace rowspill {

TStringList ReadSelectedItemNames(const TIniFile& ini, const std::string& section) {
  TStringList names;
  for (const char* key : {"SelectedItems", "SelectedTables", "Tables", "Collections"}) {
    // SetCommaText replaces the list on each pass, so an empty key leaves nothing behind for the
    // next one.
    names.SetCommaText(ini.ReadString(section, key, ""));
    if (!names.Empty()) return names;
  }
  names.Clear();
  const std::string maps = ini.ReadString(section, "TableMaps", "");
  for (const std::string& part : SplitList(maps, "|")) {
    if (Trim(part).empty()) continue;  // a stray "|" names nothing
    // Only the first "#" splits the entry; the rest, including any later "#", is the name.
    const size_t hash = part.find('#');
    if (hash == std::string::npos)
      throw EConvertError("TSourceItemsOptions.LoadFromFile, TableMaps entry without \"#\": " + part);
    const std::optional<bool> include = TryStrToBool(part.substr(0, hash));
    if (!include)
      throw EConvertError("TSourceItemsOptions.LoadFromFile, TableMaps flag is not a boolean: " + part);
    // "True#Orders|False#Notes" yields just Orders, assuming TryStrToBool reads those flags.
    if (*include) names.Add(part.substr(hash + 1));
  }
  return names;
}

}  // namespace rowspill
