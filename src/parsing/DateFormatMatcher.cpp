/*
 * Checks that the matcher is enabled, accepts the column and holds a parser, then hands over to
 * the virtual ColumnRule. The file matcher's rule turns the parser's detected column format name
 * into the parser's notation.
 */
#include "parsing/DateFormatMatcher.h"

#include "parsing/TextUtil.h"

namespace rowspill {

std::string TDateFormatMatcher::MatchColumnFormat(std::string_view columnName, std::size_t columnIndex,
                                                  const TSampleRows& rows) const {
  if (!IsEnabled() || !AcceptsColumn(columnName) || parser_ == nullptr) return {};
  return ColumnRule(columnIndex, rows);
}

std::string TFileDateFormatMatcher::ColumnRule(std::size_t columnIndex, const TSampleRows& rows) const {
  TDateFormatParser* parser = Parser();
  std::string name = parser->DetectColumnFormatName(rows, columnIndex);
  // The name is compared ignoring case, so both "CANNOT DETECT" from the parser and the detector's
  // "Cannot Detect" give empty text.
  if (text::EqualsIgnoreCase(name, "CANNOT DETECT") || text::ContainsIgnoreCase(name, "EXCEL") || name == "yyyymm") {
    return {};
  }
  return parser->ToDBNotation(name);
}

}  // namespace rowspill
