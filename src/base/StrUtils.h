// Small text helpers used across the core. All case-insensitive operations
// fold ASCII letters only: names in session files, INI keys and SQL keywords
// are ASCII, and folding must not depend on the process locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rowspill {

std::string LowerCase(std::string_view s);
std::string UpperCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);
bool StartsText(std::string_view prefix, std::string_view s);
bool EndsText(std::string_view suffix, std::string_view s);
// Position of needle in hay ignoring case, or npos.
size_t PosText(std::string_view needle, std::string_view hay);

// Drops blanks, tabs and other control characters (<= ' ') at both ends.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// Every occurrence of `from` replaced by `to`; `from` must not be empty.
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);

// The list-splitting helper of option objects: trims the whole value, then
// cuts it at every separator keeping empty entries; empty text gives one
// empty entry (callers test for empty text first).
std::vector<std::string> SplitList(std::string_view value, std::string_view separator);
std::string JoinList(const std::vector<std::string>& items, std::string_view separator);

// Decimal with optional sign, or hexadecimal after "0x"/"0X"/"$".
// Anything else (including surrounding blanks or overflow) gives nullopt.
std::optional<int64_t> TryStrToInt64(std::string_view s);
std::optional<int32_t> TryStrToInt(std::string_view s);
int32_t StrToIntDef(std::string_view s, int32_t def);
// Raises EConvertTextError "'<s>' is not a valid integer value".
int32_t StrToInt(std::string_view s);
std::string IntToStr(int64_t v);

// Boolean words as stored in settings: "0"/"-1"/"1"/"true"/"false" in any
// case; other integers read as non-zero = true. nullopt when unreadable.
std::optional<bool> TryStrToBool(std::string_view s);
// Two write forms: "-1"/"0" (boolean turned into text) ...
inline const char* BoolToStr(bool b) { return b ? "-1" : "0"; }
// ... and "1"/"0" (the INI service's boolean write).
inline const char* BoolToIniStr(bool b) { return b ? "1" : "0"; }

// Whether the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view s);

}  // namespace rowspill
