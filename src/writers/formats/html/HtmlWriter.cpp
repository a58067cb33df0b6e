/*
 * Writes an export as one HTML page. BeforeWork opens the file, prepares the character coverage
 * for the file encoding, and writes the head, an optional charset meta element, the fixed style,
 * the opening of the table and a header row of escaped field names. Each record then runs
 * StartRecord, one SetValue per cell and Write, which emits the finished row. AfterWork closes the
 * table, body and page only if the file is open, then defers to the base class. Because escaping
 * reads coverage_, BeforeWork must run before any record.
 */
#include "writers/formats/html/HtmlWriter.h"

#include "base/TextCodec.h"
#include "writers/MarkupText.h"

namespace rowspill {

namespace {

constexpr const char* kStyle =
    "<style type=\"text/css\">\r\n"
    "body { padding:0px; margin: 0px auto; text-align: center; background-color: #DEE3E7;}\r\n"
    "body,td { font-size: 12px; line-height:22px; color: #000000;}\r\n"
    "table { width: 90%; border-collapse: collapse; }\r\n"
    "td { border: 1px outset #D1D7DC;}\r\n"
    "</style>\r\n"
    "<body>\r\n"
    "<br />\r\n"
    "<table>\r\n";

}  // namespace

// Only ANSI and UTF-8 name a charset; any other encoding yields an empty string, and BeforeWork
// then omits the meta element.
std::string THtmlWriter::DeclaredCharset() const {
  switch (EncodingFromName(Encoding())) {
    case TTextEncoding::Ansi: return CodePageCharsetName(SystemCodePage(), false);
    case TTextEncoding::Utf8: return "utf-8";
    default: return std::string();
  }
}

void THtmlWriter::BeforeWork() {
  OpenFile();
  // Must come before the header row, since AppendMarkupText consults coverage_ when it escapes
  // each name.
  coverage_.Setup(EncodingFromName(Encoding()), SystemCodePage());
  std::string head = "<html>\r\n";
  const std::string charset = DeclaredCharset();
  if (!charset.empty()) head += "<meta charset=\"" + charset + "\">\r\n";
  head += kStyle;
  head += "<tr>\r\n";
  const TStringList& names = GetFieldNames();
  for (int i = 0; i < names.Count(); ++i) {
    head += "<td>";
    AppendMarkupText(head, names[i], TMarkupContext::HtmlText, coverage_);
    head += "</td>\r\n";
  }
  head += "</tr>\r\n";
  WriteText(head);
}

void THtmlWriter::AfterWork() {
  // Without an open file there is nothing to close, so the closing tags are skipped, but the base
  // AfterWork still runs.
  if (IsOpen()) WriteText("</table>\r\n</body>\r\n</html>");
  TFlatFileWriter::AfterWork();
}

void THtmlWriter::StartRecord() {
  // Clearing line_ keeps the previous row from being written again with this one.
  line_.clear();
  line_ += "<tr>\r\n";
}

// The index is ignored, so cells land in the order SetValue is called.
void THtmlWriter::SetValue(int index, std::string_view value) {
  (void)index;
  line_ += "<td>";
  AppendMarkupText(line_, value, TMarkupContext::HtmlText, coverage_);
  line_ += "</td>\r\n";
}

void THtmlWriter::Write() {
  line_ += "</tr>\r\n";
  WriteText(line_);
}

}  // namespace rowspill
