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
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "writers/FlatFileWriter.h"

namespace rowspill {

// A growable byte buffer that callers write into through a pointer, so a
// value is appended with one capacity check instead of one per piece.
class TLineBuffer {
 public:
  // A pointer to at least `extra` writable bytes after the current end.
  char* Ensure(size_t extra) {
    if (capacity_ - size_ < extra) Grow(extra);
    return data_.get() + size_;
  }
  // The new end, a pointer into the area Ensure returned.
  void SetEnd(const char* end) { size_ = static_cast<size_t>(end - data_.get()); }
  void Clear() { size_ = 0; }
  std::string_view View() const { return std::string_view(data_.get(), size_); }

 private:
  void Grow(size_t extra);
  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

class TTxtWriter : public TFlatFileWriter {
 public:
  // The record line being built (UTF-8), from StartRecord to Write.
  std::string_view Line() const { return line_.View(); }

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
  void SetQuotedNumber(bool on) { quotedNumber_ = on; }
  void SetReplaceCRLF(bool on) { replaceCRLF_ = on; }

  // OpenFile, then the header line when Header is set.
  void BeforeWork() override;
  void StartRecord() override { line_.Clear(); }
  // Raises EConvertError "Item not found" for a column without a field type
  // when QuotedNumber is false (its kind cannot be decided), and "List index
  // out of bounds (<i>)" for an index beyond the output columns.
  void SetValue(int index, std::string_view value) override;
  void Write() override;
  std::string ClassName() const override { return "TTxtWriter"; }

  // Column names quoted (neither escaped nor cleaned), delimited, CR LF.
  void WriteHeader();
  // Writes the value with the quote-doubling and line-break rules applied
  // (without the surrounding quotes) at `out`, which must have room for
  // twice the value's size; returns the new end.
  char* PutQuotedValue(std::string_view value, char* out) const;

 private:
  enum class TColumnKind : uint8_t { Text, Numeric, Unknown };
  void RefreshColumnKinds();

  std::string delimiter_;
  std::string quote_;
  bool header_ = false;
  bool trailing_ = false;
  bool quotedNumber_ = true;
  bool replaceCRLF_ = true;

  TLineBuffer line_;
  std::vector<TColumnKind> kinds_;
  uint64_t kindsVersion_ = 0;
};

}  // namespace rowspill
