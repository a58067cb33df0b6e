// TConvertMiscOptions: the run options of a session: the record-error
// allowance and the conversion log file.
#pragma once

#include <string>

#include "model/DataConvertModel.h"

namespace rowspill {

class TConvertMiscOptions : public TDataConvertModel {
 public:
  // Record errors after which the item still goes on; 0 = no limit. A new
  // object holds 0; a session file without the key reads 50.
  int ErrorsToAllow = 0;
  // Conversion log path; empty = none.
  std::string LogFile;

  static constexpr int DefaultErrorsToAllow = 50;

  void SaveToIni(TIniFile& ini, const std::string& section) const override;
  void LoadFromIni(const TIniFile& ini, const std::string& section) override;
  std::string ClassName() const override { return "TConvertMiscOptions"; }
};

}  // namespace rowspill
