// Date-format matchers decide the date format of a sample column for a
// destination. The matcher does not own its parser; the parser must outlive it.
#pragma once

#include <string>
#include <string_view>

#include "parsing/DateFormatParser.h"

namespace rowspill {

// Never enabled: destinations without date formats.
class TDateFormatMatcher {
 public:
  explicit TDateFormatMatcher(TDateFormatParser* parser = nullptr) : parser_(parser) {}
  virtual ~TDateFormatMatcher() = default;

  virtual bool IsEnabled() const { return false; }
  virtual bool AcceptsColumn(std::string_view /*columnName*/) const { return false; }
  TDateFormatParser* Parser() const { return parser_; }

  // Empty text unless enabled, accepting the column and holding a parser;
  // then the column rule.
  std::string MatchColumnFormat(std::string_view columnName, std::size_t columnIndex,
                                const TSampleRows& rows) const;

 protected:
  virtual std::string ColumnRule(std::size_t /*columnIndex*/, const TSampleRows& /*rows*/) const { return {}; }

 private:
  TDateFormatParser* parser_;
};

// The file destinations' matcher: every column; the detected format in the
// parser's notation, except undetectable columns, spreadsheet serial numbers
// and "yyyymm", which give empty text.
class TFileDateFormatMatcher : public TDateFormatMatcher {
 public:
  explicit TFileDateFormatMatcher(TDateFormatParser* parser) : TDateFormatMatcher(parser) {}
  bool IsEnabled() const override { return true; }
  bool AcceptsColumn(std::string_view) const override { return true; }

 protected:
  std::string ColumnRule(std::size_t columnIndex, const TSampleRows& rows) const override;
};

}  // namespace rowspill
