// TSourceQueryOptions: the text of a query source, which may span lines.
// Plain value object; owns nothing.
#pragma once

#include <string>

#include "model/DataConvertModel.h"

namespace rowspill {

class TSourceQueryOptions : public TDataConvertModel {
 public:
  std::string Sql;

  // "Sql", every line break stored as "{<br>}".
  void SaveToIni(TIniFile& ini, const std::string& section) const override;
  // "Sql", every "{<br>}" turned back into "\r\n".
  void LoadFromIni(const TIniFile& ini, const std::string& section) override;
  // The trimmed texts.
  bool Equals(const TDataConvertModel& other) const override;
  std::string ClassName() const override { return "TSourceQueryOptions"; }
};

}  // namespace rowspill
