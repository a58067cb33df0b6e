// The HTML view: a page has no choices of its own, so the format area
// stays hidden and the controller only carries the options.
#pragma once

#include "ui/formats/FormatViews.h"

namespace rowspill {

class THtmlExportController : public TFileExportController {
 public:
  std::string ClassName() const override { return "THtmlExportController"; }
};

TFormatView HtmlFormatView();

}  // namespace rowspill
