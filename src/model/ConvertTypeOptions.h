// TConvertTypeOptions: what a session converts from and to, and the helpers
// that derive and classify convert types ("TableSetToSelectFileSet" splits at
// "To"; a type containing "Set" is a set of items).
#pragma once

#include <memory>
#include <string>

#include "model/DataConvertModel.h"

namespace rowspill {

class TConvertTypeOptions : public TDataConvertModel {
 public:
  std::string ConvertType;
  std::string SourceType;
  std::string DestType;
  std::string SourceStoreType;

  void SaveToIni(TIniFile& ini, const std::string& section) const override;
  void LoadFromIni(const TIniFile& ini, const std::string& section) override;
  std::string ClassName() const override { return "TConvertTypeOptions"; }

  // "ConvertType: %s, SourceType: %s, DestType: %s, SourceStoreType: %s".
  std::string Describe() const;
  bool Is1To1() const;
  bool IsNTo1() const;
  bool IsNToN() const;

  static bool IsSetType(const std::string& type);
  static std::string GetItemType(const std::string& setType);
  static std::string GetItemsNoun(const std::string& sourceType);
  static std::unique_ptr<TConvertTypeOptions> FromConvertType(const std::string& convertType);
  // Options loaded from the first of the sections Load, Unload, Import,
  // Export, Convert whose header occurs in the file; nullptr when none does
  // or SourceType/DestType come out empty.
  static std::unique_ptr<TConvertTypeOptions> FromSessionFileTag(const std::string& fileName);
  static std::string ReadLegacyDestFileType(const std::string& fileName);
  static std::unique_ptr<TConvertTypeOptions> CompletedCopy(const TConvertTypeOptions& options);
};

}  // namespace rowspill
