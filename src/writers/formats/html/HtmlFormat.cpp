#include "writers/formats/html/HtmlFormat.h"

namespace rowspill {

TFileFormatDescription HtmlFormat() {
  TFileFormatDescription d;
  d.Type = {"Html", "Html"};
  d.FileTypes = {{"html", "html", "Html file (*.html)|*.html"}};
  d.DestDialog = "TSaveHtmlDlg";
  d.DestSetDialog = "TSaveFileSetDlg";
  d.ViewsInSystemProgram = true;
  return d;
}

}  // namespace rowspill
