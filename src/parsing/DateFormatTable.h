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

// Index of the first entry whose pattern matches 'text', or -1. Entries that
// cannot match (the text holds a character the pattern never admits, or
// lacks one it always needs) are skipped without running the pattern.
int FirstMatchingDateFormat(std::string_view text);

// The token table: fragment -> token name, in table order.
struct TDateTokenEntry {
  std::string_view Fragment;
  std::string_view Token;
};
std::span<const TDateTokenEntry> DateTokenTable();

}  // namespace rowspill
