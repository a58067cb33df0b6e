/*
 * Builds one delimited text line per record in Line and passes it to WriteText at Write.
 * BeforeWork opens the file and writes the header; StartRecord clears Line, then each SetValue
 * appends a value, quoted or bare according to its column kind, followed by the delimiter. Column
 * kinds are cached in kinds_ against FieldsVersion() and rebuilt when that changes.
 */
#include "writers/TxtWriter.h"

#include <cstring>

#include "base/Errors.h"
#include "base/FieldType.h"

namespace rowspill {

void TTxtWriter::SetDelimiterName(const std::string& name) {
  if (name == "TAB")
    delimiter_ = "\t";
  else if (name == "WHITESPACE")
    delimiter_ = " ";
  else
    delimiter_ = name;
}

void TTxtWriter::SetQuotedNumber(bool on) {
  quotedNumber_ = on;
  // Resetting the cached version makes the next SetValue with QuotedNumber off rebuild kinds_,
  // unless FieldsVersion() is itself zero.
  kindsVersion_ = 0;
}

void TTxtWriter::BeforeWork() {
  OpenFile();
  if (header_) WriteHeader();
}

void TTxtWriter::WriteHeader() {
  const TStringList& names = GetFieldNames();
  std::string line;
  for (int i = 0; i < names.Count(); ++i) {
    line += quote_;
    line += names[i];
    line += quote_;
    // The delimiter follows every name but the last, and the last too when Trailing is set.
    if (i != names.Count() - 1 || trailing_) line += delimiter_;
  }
  line += "\r\n";
  WriteText(line);
}

void TTxtWriter::RefreshColumnKinds() {
  const TStringList& names = GetFieldNames();
  kinds_.assign(static_cast<size_t>(names.Count()), TColumnKind::Text);
  for (int i = 0; i < names.Count(); ++i) {
    // Names without a registered field type become Unknown, which SetValue reports as "Item not
    // found".
    if (!FieldTypes().Contains(names[i]))
      kinds_[static_cast<size_t>(i)] = TColumnKind::Unknown;
    else if (IsNumericFieldType(FieldTypes().Get(names[i])))
      kinds_[static_cast<size_t>(i)] = TColumnKind::Numeric;
  }
  kindsVersion_ = FieldsVersion();
}

void TTxtWriter::AppendQuotedValue(std::string_view v, std::string& out) const {
  // Only a one-character double-quote Quote doubles embedded quotes; with any other Quote, none
  // included, a '"' in the value is copied once.
  const bool doubleQuotes = quote_.size() == 1 && quote_[0] == '"';
  const char* p = v.data();
  const char* end = p + v.size();
  while (p < end) {
    // Copy the plain stretch up to the next character that needs care.
    const char* q = p;
    while (q < end && *q != '"' && *q != '\r' && *q != '\n') ++q;
    out.append(p, static_cast<size_t>(q - p));
    if (q == end) break;
    // Example: with ReplaceCRLF on, "a\r\nb" becomes "a b" and "a\nb" becomes "ab"; with it off,
    // both breaks are copied unchanged.
    char c = *q;
    if (c == '"') {
      out += doubleQuotes ? "\"\"" : "\"";
    } else if (!replaceCRLF_) {
      out += c;
    } else if (c == '\r') {
      // CR LF and a lone CR become one space; a lone LF disappears.
      out += ' ';
    }
    p = q + 1;
  }
}

void TTxtWriter::SetValue(int index, std::string_view value) {
  const int count = GetFieldNames().Count();
  // The bounds check comes first, so a bad index raises before any kind lookup.
  if (index < 0 || index >= count)
    throw EConvertError("List index out of bounds (" + std::to_string(index) + ")");
  if (!quotedNumber_) {
    if (kindsVersion_ != FieldsVersion()) RefreshColumnKinds();
    TColumnKind kind = kinds_[static_cast<size_t>(index)];
    if (kind == TColumnKind::Unknown) throw EConvertError("Item not found");
    // Numeric columns are written bare, with no quote and no escaping.
    if (kind == TColumnKind::Numeric) {
      Line.append(value);
      if (index != count - 1 || trailing_) Line += delimiter_;
      return;
    }
  }
  Line += quote_;
  AppendQuotedValue(value, Line);
  Line += quote_;
  if (index != count - 1 || trailing_) Line += delimiter_;
}

void TTxtWriter::Write() {
  // CR LF ends every record line whatever the delimiter is.
  Line += "\r\n";
  WriteText(Line);
}

}  // namespace rowspill
