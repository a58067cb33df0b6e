/*
 * Holds the single ordered list of output format descriptions and finds a format by its
 * destination type word, matching the word exactly against each format's name and then its
 * aliases, in list order.
 */
#include "writers/formats/FileFormats.h"

#include "writers/formats/excel/ExcelFormat.h"
#include "writers/formats/html/HtmlFormat.h"
#include "writers/formats/json/JsonFormat.h"
#include "writers/formats/sql/SqlFormat.h"
#include "writers/formats/txt/TxtFormat.h"
#include "writers/formats/xml/XmlFormat.h"

namespace rowspill {

bool TFileFormatDescription::Answers(const std::string& typeName) const {
  if (Type.Name == typeName) return true;
  for (const TFileFormatType& alias : Aliases)
    if (alias.Name == typeName) return true;
  return false;
}

const std::vector<TFileFormatDescription>& FileFormats() {
  // Built once on the first call and kept for the program's lifetime, so the pointers
  // FindFileFormat returns stay valid.
  static const std::vector<TFileFormatDescription> formats = {
      TxtFormat(),
      ExcelFormat(),
      XmlFormat(),
      JsonFormat(),
      HtmlFormat(),
      SqlFormat(),
  };
  return formats;
}

const TFileFormatDescription* FindFileFormat(const std::string& typeName) {
  for (const TFileFormatDescription& format : FileFormats())
    if (format.Answers(typeName)) return &format;
  return nullptr;
}

}  // namespace rowspill
