#include "writers/formats/json/JsonFormat.h"

namespace rowspill {

TFileFormatDescription JsonFormat() {
  TFileFormatDescription d;
  d.Type = {"Json", "JSON"};
  d.FileTypes = {{"json", "json", ""}};
  d.DestDialog = "TSaveJsonDlg";
  d.DestSetDialog = "TSaveJsonSetDlg";
  return d;
}

}  // namespace rowspill
