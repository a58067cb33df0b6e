// TTxtWriter: delimited text (TXT, CSV, TSV), one line per record ending in
// CR LF. Values are quoted with the Quote text; only a double-quote Quote is
// escaped (by doubling); delimiters inside values are never escaped. Also
// the writer of the bad-record file.
//
// Per-value work appends into Line (whose capacity is kept between records)
// and the whole line is encoded into the file buffer at Write, so the steady
// state allocates nothing. Per-column decisions (numeric or not) are
// computed once per change of the column names or types.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "writers/FlatFileWriter.h"

namespace rowspill {

class TTxtWriter : public TFlatFileWriter {
 public:
  // The record line being built (UTF-8).
  std::string Line;

  const std::string& Delimiter() const { return delimiter_; }
  const std::string& Quote() const { return quote_; }
  bool Header() const { return header_; }
  bool Trailing() const { return trailing_; }
  bool QuotedNumber() const { return quotedNumber_; }
  bool ReplaceCRLF() const { return replaceCRLF_; }

  // The delimiter text as it is (may be several characters).
  void SetDelimiter(const std::string& delimiter) { delimiter_ = delimiter; }
  // "TAB" gives a tab, "WHITESPACE" one space, any other text itself.
  void SetDelimiterName(const std::string& name);
  void SetQuoteChar(char quote) { quote_.assign(1, quote); }
  // Empty text means no quoting.
  void SetQuote(const std::string& quote) { quote_ = quote; }
  void SetHeader(bool on) { header_ = on; }
  void SetTrailing(bool on) { trailing_ = on; }
  void SetQuotedNumber(bool on);
  void SetReplaceCRLF(bool on) { replaceCRLF_ = on; }

  // OpenFile, then the header line when Header is set.
  void BeforeWork() override;
  void StartRecord() override { Line.clear(); }
  // Raises EConvertError "Item not found" for a column without a field type
  // when QuotedNumber is false (its kind cannot be decided), and "List index
  // out of bounds (<i>)" for an index beyond the output columns.
  void SetValue(int index, std::string_view value) override;
  void Write() override;
  std::string ClassName() const override { return "TTxtWriter"; }

  // Column names quoted (neither escaped nor cleaned), delimited, CR LF.
  void WriteHeader();
  // Appends the value with the quote and line-break rules applied.
  void AppendQuotedValue(std::string_view value, std::string& out) const;

 private:
  enum class TColumnKind : uint8_t { Text, Numeric, Unknown };
  void RefreshColumnKinds();

  std::string delimiter_;
  std::string quote_;
  bool header_ = false;
  bool trailing_ = false;
  bool quotedNumber_ = true;
  bool replaceCRLF_ = true;

  std::vector<TColumnKind> kinds_;
  uint64_t kindsVersion_ = 0;
};

}  // namespace rowspill
