/*
 * Builds format options from a destination type through the format list, and copies option values
 * between two objects of one exact class by saving them to an in-memory ini and loading them back.
 */
#include "writers/FileExportOptions.h"

#include <typeinfo>

#include "base/Errors.h"
#include "base/IniFile.h"
#include "model/ClassRegistry.h"
#include "writers/formats/FileFormats.h"

namespace rowspill {

TFileExportOptions::TFileExportOptions() : destTableStruct_(std::make_unique<TTableStruct>()) {}

TFileExportOptions::~TFileExportOptions() = default;

void TFileExportOptions::AssignFrom(const TFileExportOptions& other) {
  // typeid compares the dynamic classes, so a subclass of this object's class is refused too.
  if (typeid(*this) != typeid(other)) throw EInvalidCast();
  TIniFile ini;
  other.SaveToIni(ini, "Options");
  LoadFromIni(ini, "Options");
}

std::unique_ptr<TFileExportOptions> NewFileExportOptions(const std::string& destType) {
  const TFileFormatDescription* format = FindFileFormat(destType);
  if (!format || !format->NewOptions)
    throw EConvertError("Can not find class type: " +
                        TRttiUtil::QualifiedName((format ? format->Type.Name : destType) + "ExportOptions"));
  return format->NewOptions();
}

}  // namespace rowspill
