/*
 * Builds the JSON export format's description: its type names, one "json" file type with an empty
 * dialog filter, two dialog names, and a factory for new TJsonExportOptions.
 */
#include "writers/formats/json/JsonFormat.h"

#include "writers/formats/json/JsonExportOptions.h"

namespace rowspill {

TFileFormatDescription JsonFormat() {
  TFileFormatDescription d;
  d.Type = {"Json", "JSON"};
  d.FileTypes = {{"json", "json", ""}};
  d.DestDialog = "TSaveJsonDlg";
  d.DestSetDialog = "TSaveJsonSetDlg";
  d.NewOptions = [] { return std::unique_ptr<TFileExportOptions>(std::make_unique<TJsonExportOptions>()); };
  return d;
}

}  // namespace rowspill
