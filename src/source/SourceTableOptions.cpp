/*
 * Saves and loads the source table name, accepting the older "Table" key, and compares two options
 * by that name only. Schema and ShowViews are neither stored nor compared here.
 */
#include "source/SourceTableOptions.h"

#include "base/Errors.h"
#include "base/IniFile.h"

namespace rowspill {

void TSourceTableOptions::SaveToIni(TIniFile& ini, const std::string& section) const {
  ini.WriteString(section, "SourceTable", SourceTable);
}

void TSourceTableOptions::LoadFromIni(const TIniFile& ini, const std::string& section) {
  SourceTable = ini.ReadString(section, "SourceTable", "");
  if (SourceTable.empty()) SourceTable = ini.ReadString(section, "Table", "");
}

bool TSourceTableOptions::Equals(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TSourceTableOptions*>(&other);
  if (o == nullptr) throw EInvalidCast();
  return SourceTable == o->SourceTable;
}

}  // namespace rowspill
