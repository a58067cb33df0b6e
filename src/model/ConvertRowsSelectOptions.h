// TConvertRowsSelectOptions: which rows of each item are exported. Only a
// LoadRowsType of "part" (any case) restricts rows: SkipRows leading rows
// are skipped and at most LoadRows rows follow.
#pragma once

#include <string>

#include "model/DataConvertModel.h"

namespace rowspill {

class TConvertRowsSelectOptions : public TDataConvertModel {
 public:
  std::string LoadRowsType;  // "All" or "Part"
  int LoadRows = 0;
  int SkipRows = 0;

  bool IsPart() const;

  // "LoadRowsType", "LoadRows", "SkipRows".
  void SaveToIni(TIniFile& ini, const std::string& section) const override;
  // Missing, unreadable or negative numbers read as 0.
  void LoadFromIni(const TIniFile& ini, const std::string& section) override;
  std::string ClassName() const override { return "TConvertRowsSelectOptions"; }
};

}  // namespace rowspill
