// THtmlExportOptions: an HTML export has no choices of its own (the page
// depends only on the columns, the values and the file encoding); it
// writes no keys and two objects are always equal.
#pragma once

#include <string>

#include "writers/FileExportOptions.h"

namespace rowspill {

class THtmlExportOptions : public TFileExportOptions {
 public:
  void SaveToIni(TIniFile&, const std::string&) const override {}
  void LoadFromIni(const TIniFile&, const std::string&) override {}
  std::string ClassName() const override { return "THtmlExportOptions"; }

  // A new THtmlWriter.
  void CreateWriter() override;
  void ConfigWriter() override {}
  std::string GetDefaultExt() const override { return "html"; }
};

}  // namespace rowspill
