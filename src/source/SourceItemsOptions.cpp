/*
 * Stores the chosen item names under one INI key and reads them back through
 * ReadSelectedItemNames. Equality compares the name lists in order.
 */
#include "source/SourceItemsOptions.h"

#include "base/Errors.h"
#include "base/IniFile.h"
#include "base/StrUtils.h"
#include "model/SelectedItemKeys.h"

namespace rowspill {

void TSourceItemsOptions::SaveToIni(TIniFile& ini, const std::string& section) const {
  ini.WriteString(section, "SelectedItems", SelectedItems.CommaText());
}

void TSourceItemsOptions::LoadFromIni(const TIniFile& ini, const std::string& section) {
  SelectedItems = ReadSelectedItemNames(ini, section);
}

bool TSourceItemsOptions::Equals(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TSourceItemsOptions*>(&other);
  // A model of another class raises EInvalidCast rather than comparing unequal.
  if (o == nullptr) throw EInvalidCast();
  return SelectedItems == o->SelectedItems;
}

}  // namespace rowspill
