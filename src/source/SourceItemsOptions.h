// TSourceItemsOptions: the names of the items (tables) chosen for a
// many-table set, in run order. Plain value object; owns its list.
#pragma once

#include <string>

#include "base/StringList.h"
#include "model/DataConvertModel.h"

namespace rowspill {

class TSourceItemsOptions : public TDataConvertModel {
 public:
  TStringList SelectedItems;

  // "SelectedItems" in comma-delimited form (entries with blanks, commas or
  // double quotes quoted).
  void SaveToIni(TIniFile& ini, const std::string& section) const override;
  // "SelectedItems"; when that gives no entries "Tables", then
  // "Collections"; then the flagged list "TableMaps" (flag#name|...).
  // Raises EConvertError for a "TableMaps" part without "#" or with a flag
  // that is not a boolean.
  void LoadFromIni(const TIniFile& ini, const std::string& section) override;
  // The entries in order.
  bool Equals(const TDataConvertModel& other) const override;
  std::string ClassName() const override { return "TSourceItemsOptions"; }
};

}  // namespace rowspill
