// The table of date layouts that detection tries in order, their names in
// format notation, and the regular-expression fragments they are made of.
// The tables are immutable process-wide data, compiled on first use
// (thread-safe) and shared by every detector and parser.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "parsing/Regex.h"

namespace rowspill {

struct TDateFormatEntry {
  std::string_view Name;     // format notation, e.g. "dd/mm/yyyy"
  std::string_view Pattern;  // searched as written; case-sensitive
};

// The ordered detection table: the first pattern that matches names a value.
std::span<const TDateFormatEntry> DateFormatTable();

// Index of a format name in DateFormatTable() (exact, case-sensitive), or -1.
int DateFormatIndex(std::string_view name);

// The compiled pattern of entry i of DateFormatTable().
const TRegex& DateFormatPattern(std::size_t index);

// One pattern that tries every entry in table order; a match reports the
// entry's index as its mark. Gives the same first match as trying the
// entries one by one, in a single search.
const TRegex& CombinedDateFormatPattern();

// The token table: fragment -> token name, in table order.
struct TDateTokenEntry {
  std::string_view Fragment;
  std::string_view Token;
};
std::span<const TDateTokenEntry> DateTokenTable();

}  // namespace rowspill
