#include "writers/FileExportOptions.h"

#include "base/Errors.h"
#include "writers/TxtExportOptions.h"

namespace rowspill {

TFileExportOptions::TFileExportOptions() : destTableStruct_(std::make_unique<TTableStruct>()) {}

TFileExportOptions::~TFileExportOptions() = default;

namespace {

std::unique_ptr<TFileExportOptions> BuiltInMaker(const std::string& destType) {
  // Csv and Tsv share the Txt options, as they share its registrations.
  std::string type = (destType == "Csv" || destType == "Tsv") ? "Txt" : destType;
  if (type == "Txt") return std::make_unique<TTxtExportOptions>();
  throw EConvertError("Can not find class type: U" + type + "ExportOptions.T" + type + "ExportOptions");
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
