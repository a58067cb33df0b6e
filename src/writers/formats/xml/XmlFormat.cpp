#include "writers/formats/xml/XmlFormat.h"

namespace rowspill {

TFileFormatDescription XmlFormat() {
  TFileFormatDescription d;
  d.Type = {"Xml", "XML"};
  d.FileTypes = {{"xml", "xml", "Xml file (*.xml)|*.xml"}};
  d.DestDialog = "TSaveXmlDlg";
  d.DestSetDialog = "TSaveXmlSetDlg";
  return d;
}

}  // namespace rowspill
