#include "writers/FileExportOptions.h"

#include "base/Errors.h"
#include "model/ClassRegistry.h"
#include "writers/TxtExportOptions.h"

namespace rowspill {

TFileExportOptions::TFileExportOptions() : destTableStruct_(std::make_unique<TTableStruct>()) {}

TFileExportOptions::~TFileExportOptions() = default;

namespace {

// By registered class name when the class registry knows it, so formats
// added later need no change here.
std::unique_ptr<TFileExportOptions> BuiltInMaker(const std::string& destType) {
  // Csv and Tsv share the Txt options, as they share its registrations.
  std::string type = (destType == "Csv" || destType == "Tsv") ? "Txt" : destType;
  std::string qualified = TRttiUtil::QualifiedName(type + "ExportOptions");
  if (TRttiUtil::IsRegistered(qualified))
    return TRttiUtil::CreateByName<TFileExportOptions>(qualified, "TFileExportOptions");
  if (type == "Txt") return std::make_unique<TTxtExportOptions>();
  throw EConvertError("Can not find class type: " + qualified);
}

TFileExportOptionsMaker& Maker() {
  static TFileExportOptionsMaker maker = BuiltInMaker;
  return maker;
}

}  // namespace

void SetFileExportOptionsMaker(TFileExportOptionsMaker maker) {
  Maker() = maker ? std::move(maker) : TFileExportOptionsMaker(BuiltInMaker);
}

std::unique_ptr<TFileExportOptions> NewFileExportOptions(const std::string& destType) {
  auto options = Maker()(destType);
  if (!options) throw EConvertError("Can not find class type: U" + destType + "ExportOptions.T" + destType + "ExportOptions");
  return options;
}

}  // namespace rowspill
