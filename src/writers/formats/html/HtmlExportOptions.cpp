/*
 * Gives the HTML export options their writer by installing a new THtmlWriter on each call.
 */
#include "writers/formats/html/HtmlExportOptions.h"

#include "writers/formats/html/HtmlWriter.h"

namespace rowspill {

void THtmlExportOptions::CreateWriter() { SetWriter(std::make_unique<THtmlWriter>()); }

}  // namespace rowspill
