// Small byte-oriented text helpers shared by the value parsers. Every helper
// works on ASCII case and blanks only, so results never depend on the process
// locale; UTF-8 bytes above 0x7F pass through unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rowspill::text {

inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline char ToUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
inline char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Without leading and trailing characters up to and including the blank.
std::string_view Trim(std::string_view s);
std::string_view TrimRight(std::string_view s);

std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
void UpperCaseInPlace(std::string& s);
void LowerCaseInPlace(std::string& s);

bool EqualsIgnoreCase(std::string_view a, std::string_view b);
// Position of 'needle' in 'hay' ignoring ASCII case, or npos.
std::size_t FindIgnoreCase(std::string_view hay, std::string_view needle);
inline bool ContainsIgnoreCase(std::string_view hay, std::string_view needle) {
  return FindIgnoreCase(hay, needle) != std::string_view::npos;
}
inline bool Contains(std::string_view hay, std::string_view needle) {
  return hay.find(needle) != std::string_view::npos;
}

// Replaces every occurrence, left to right, never rescanning inserted text.
void ReplaceAll(std::string& s, std::string_view from, std::string_view to);
// Replaces the first occurrence at or after 'start'; returns whether one was found.
bool ReplaceFirst(std::string& s, std::string_view from, std::string_view to, std::size_t start = 0);

// Splits at every 'sep' into at most 'maxParts' pieces written to 'parts';
// returns the number of pieces (the last piece keeps the remaining text).
std::size_t Split(std::string_view s, char sep, std::string_view* parts, std::size_t maxParts);

// True when s consists of 1..maxDigits ASCII digits.
bool IsDigits(std::string_view s, std::size_t minDigits, std::size_t maxDigits);

// When the whole text is one quoted text (a doubled quote inside stands for
// one), the text inside with quotes undoubled; otherwise s unchanged.
std::string Dequote(std::string_view s, char quote);

}  // namespace rowspill::text
