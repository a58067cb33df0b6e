/*
 * Registers the HTML format view: the format area is hidden, the package is the plain part
 * package, and set pages use the shared file-set page.
 */
#include "ui/formats/html/HtmlExportView.h"

#include <QGroupBox>

namespace rowspill {

TFormatView HtmlFormatView() {
  TFormatView v;
  v.DestTypes = {"Html"};
  v.PageClass = "TSaveHtmlDlg";
  v.FileTypes = {"html"};
  v.SetPageClass = "TSaveFileSetDlg";
  v.HideIsNumeric = true;
  v.ViewWithDesktop = true;
  v.BuildControls = [](QGroupBox* area, const std::string&, bool) { area->hide(); };
  v.NewPackage = [] { return std::make_unique<TPartUIPackage>(); };
  v.NewController = [](const std::string&, bool) { return std::make_unique<THtmlExportController>(); };
  return v;
}

}  // namespace rowspill
