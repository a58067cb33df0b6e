/*
 * Turns one folder setting and one set of format options into a file destination for each item,
 * and stores both in a single ini section.
 */
#include "writers/FolderContainOptions.h"

#include "base/Errors.h"
#include "writers/FileDestOptions.h"
#include "writers/FileNames.h"

namespace rowspill {

TFolderContainOptions::TFolderContainOptions(const std::string& formatName)
    : TFolderContainOptions(formatName, NewFileExportOptions(formatName)) {}

TFolderContainOptions::TFolderContainOptions(const std::string& formatName,
                                             std::unique_ptr<TFileExportOptions> exportOptions)
    : formatName_(formatName), exportOptions_(std::move(exportOptions)) {
  // Refuses null format options, so every later member can dereference exportOptions_ without a
  // check.
  if (!exportOptions_) throw EConvertError("TFolderContainOptions: no format options for " + formatName);
}

TFolderContainOptions::~TFolderContainOptions() = default;

void TFolderContainOptions::SaveToIni(TIniFile& ini, const std::string& section) const {
  FolderOptions.SaveToIni(ini, section);
  // Both write into the same section, so their keys share one namespace.
  exportOptions_->SaveToIni(ini, section);
}

void TFolderContainOptions::LoadFromIni(const TIniFile& ini, const std::string& section) {
  FolderOptions.LoadFromIni(ini, section);
  exportOptions_->LoadFromIni(ini, section);
}

void TFolderContainOptions::MakeItemDest(TDestOptions& itemDest, const TDestItemRef& item) {
  auto* dest = dynamic_cast<TFileDestOptions*>(&itemDest);
  if (!dest) throw EInvalidCast();
  // Date macros belong to the folder the user wrote; a "#" in a table name
  // is part of the name.
  dest->FileOptions.DestFile = ItemFilePath(IncludeTrailingPathDelimiter(ExpandFileNameMacros(FolderOptions.DestFolder)),
                                            item.ItemName, "." + exportOptions_->GetDefaultExt());
  // The path is already fully expanded, so the item's writer must not expand a "#" left in the
  // item name.
  dest->FileOptions.ExpandMacros = false;
  dest->FileOptions.Encoding = FolderOptions.Encoding;
  // AssignFrom needs the item destination's format options to be of exactly the set's class;
  // otherwise it raises EInvalidCast.
  dest->ExportOptions().AssignFrom(*exportOptions_);
  dest->ExportOptions().SetTableName(item.TableName);
}

}  // namespace rowspill
