/*
 * Describes the XML export format: one "xml" file type with its dialog filter, the save dialog
 * class names, and a factory for new TXmlExportOptions.
 */
#include "writers/formats/xml/XmlFormat.h"

#include "writers/formats/xml/XmlExportOptions.h"

namespace rowspill {

TFileFormatDescription XmlFormat() {
  TFileFormatDescription d;
  d.Type = {"Xml", "XML"};
  d.FileTypes = {{"xml", "xml", "Xml file (*.xml)|*.xml"}};
  d.DestDialog = "TSaveXmlDlg";
  d.DestSetDialog = "TSaveXmlSetDlg";
  d.NewOptions = [] { return std::unique_ptr<TFileExportOptions>(std::make_unique<TXmlExportOptions>()); };
  return d;
}

}  // namespace rowspill
