/*
 * Holds the single registry of format views and finds one by destination type. The type first
 * loses a trailing "Set", then is compared case-insensitively with each view's DestTypes in list
 * order, and the first match wins.
 */
#include "ui/formats/FormatViews.h"

#include "base/StrUtils.h"
#include "ui/formats/excel/ExcelExportView.h"
#include "ui/formats/html/HtmlExportView.h"
#include "ui/formats/json/JsonExportView.h"
#include "ui/formats/sql/SqlExportView.h"
#include "ui/formats/text/TxtExportView.h"
#include "ui/formats/xml/XmlExportView.h"

namespace rowspill {

const std::vector<TFormatView>& FormatViews() {
  // The one list of format views: a new format adds its folder and a line.
  static const std::vector<TFormatView> views = {
      TxtFormatView(),  ExcelFormatView(), XmlFormatView(),
      JsonFormatView(), HtmlFormatView(),  SqlFormatView(),
  };
  return views;
}

std::string ItemDestType(const std::string& destType) {
  // The size check above 3 keeps a bare "Set" as it is; e.g. "CsvSet" gives "Csv" and "excelSET"
  // gives "excel".
  if (destType.size() > 3 && LowerCase(destType.substr(destType.size() - 3)) == "set")
    return destType.substr(0, destType.size() - 3);
  return destType;
}

const TFormatView* FindFormatView(const std::string& destType) {
  const std::string type = LowerCase(ItemDestType(destType));
  for (const TFormatView& v : FormatViews())
    for (const std::string& t : v.DestTypes)
      if (LowerCase(t) == type) return &v;
  return nullptr;
}

}  // namespace rowspill
