// TSourceTableOptions: the table a table source reads, with copies of the
// schema and of the schema options' ShowViews that the owning source keeps
// in step. Plain value object; owns nothing.
#pragma once

#include <string>

#include "model/DataConvertModel.h"

namespace rowspill {

class TSourceTableOptions : public TDataConvertModel {
 public:
  std::string SourceTable;
  std::string Schema;
  bool ShowViews = false;

  // "SourceTable".
  void SaveToIni(TIniFile& ini, const std::string& section) const override;
  // "SourceTable", or the older "Table" when that is empty.
  void LoadFromIni(const TIniFile& ini, const std::string& section) override;
  // SourceTable only.
  bool Equals(const TDataConvertModel& other) const override;
  std::string ClassName() const override { return "TSourceTableOptions"; }
};

}  // namespace rowspill
