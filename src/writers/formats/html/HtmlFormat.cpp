/*
 * Builds the HTML export format's description: its type names, one file type with its dialog
 * filter, the names of the single-file and file-set dialogs, a flag for viewing in the system
 * program, and a factory that returns fresh THtmlExportOptions.
 */
#include "writers/formats/html/HtmlFormat.h"

#include "writers/formats/html/HtmlExportOptions.h"

namespace rowspill {

TFileFormatDescription HtmlFormat() {
  TFileFormatDescription d;
  d.Type = {"Html", "Html"};
  d.FileTypes = {{"html", "html", "Html file (*.html)|*.html"}};
  d.DestDialog = "TSaveHtmlDlg";
  d.DestSetDialog = "TSaveFileSetDlg";
  d.ViewsInSystemProgram = true;
  d.NewOptions = [] { return std::unique_ptr<TFileExportOptions>(std::make_unique<THtmlExportOptions>()); };
  return d;
}

}  // namespace rowspill
