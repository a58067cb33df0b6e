// TFolderContainOptions: the folder form of a set that writes one output per
// item (TDestSetContainOptions): one file per item in DestFolder, named after
// the item, in the folder's encoding, with the set's format options copied
// into each item's destination.
//
// Ownership: a folder container owns its folder options and its format
// options. The item destination passed to MakeItemDest is not owned.
#pragma once

#include <memory>
#include <string>

#include "model/DestSetContainOptions.h"
#include "writers/DestFileOptions.h"
#include "writers/FileExportOptions.h"

namespace rowspill {

class TFolderContainOptions : public TDestSetContainOptions {
 public:
  // The format options are made with NewFileExportOptions(formatName).
  explicit TFolderContainOptions(const std::string& formatName);
  TFolderContainOptions(const std::string& formatName, std::unique_ptr<TFileExportOptions> exportOptions);
  ~TFolderContainOptions() override;

  const std::string& FormatName() const { return formatName_; }
  TDestFolderOptions FolderOptions;
  TFileExportOptions& ExportOptions() { return *exportOptions_; }
  const TFileExportOptions& ExportOptions() const { return *exportOptions_; }

  // The folder options, then the format options.
  void SaveToIni(TIniFile& ini, const std::string& section) const override;
  void LoadFromIni(const TIniFile& ini, const std::string& section) override;
  std::string ClassName() const override { return "TFolderContainOptions"; }

  // The item's DestFile <- DestFolder (date macros expanded) + "/" + the
  // sanitised item name (made unique in the run and short enough, see
  // ItemFilePath) + "." + the default extension; its Encoding <- the
  // folder's; its format options take the set's values and the item's table
  // name. Raises EInvalidCast when `itemDest` is not a file destination.
  void MakeItemDest(TDestOptions& itemDest, const TDestItemRef& item) override;
  // DestFolder.
  std::string GetFolder() const override { return FolderOptions.DestFolder; }

 private:
  std::string formatName_;
  std::unique_ptr<TFileExportOptions> exportOptions_;
};

}  // namespace rowspill
