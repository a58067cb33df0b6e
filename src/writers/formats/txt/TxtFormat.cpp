/*
 * Describes the delimited text format: type "Txt" with "Csv" and "Tsv" as aliases, its three file
 * types with their dialog filters, the save dialog class names, and one TTxtExportOptions factory
 * shared by all three.
 */
#include "writers/formats/txt/TxtFormat.h"

#include "writers/formats/txt/TxtExportOptions.h"

namespace rowspill {

TFileFormatDescription TxtFormat() {
  TFileFormatDescription d;
  d.Type = {"Txt", "TXT"};
  d.Aliases = {{"Csv", "CSV"}, {"Tsv", "TSV"}};
  d.FileTypes = {{"txt", "txt", "Text file (*.txt)|*.txt"},
                 {"csv", "csv", "CSV file (*.csv)|*.csv"},
                 {"tsv", "tsv", "TSV file (*.tsv)|*.tsv"}};
  d.DestDialog = "TSaveTxtDlg";
  d.DestSetDialog = "TSaveTxtSetDlg";
  d.NewOptions = [] { return std::unique_ptr<TFileExportOptions>(std::make_unique<TTxtExportOptions>()); };
  return d;
}

}  // namespace rowspill
