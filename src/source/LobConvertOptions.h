// Settings for unloading large-object columns to separate files. The
// readers of this program never unload them: a database reader's reference
// to these settings stays empty, and the objects carry no keys.
#pragma once

#include <string>

#include "model/DataConvertModel.h"

namespace rowspill {

class TLobConvertOptions : public TDataConvertModel {
 public:
  void SaveToIni(TIniFile&, const std::string&) const override {}
  void LoadFromIni(const TIniFile&, const std::string&) override {}
  std::string ClassName() const override { return "TLobConvertOptions"; }
};

class TBlobUnloadOptions : public TLobConvertOptions {
 public:
  std::string ClassName() const override { return "TBlobUnloadOptions"; }
};

}  // namespace rowspill
