/*
 * ASCII-only helpers: trimming of every byte up to and including the space, case mapping of a–z
 * only, case-blind comparison and a plain search, in-place replacement, splitting into views
 * supplied by the caller, digit checks and undoubling a fully quoted text. Views from Trim,
 * TrimRight and Split point into the caller's text and live only as long as it does.
 */
#include "parsing/TextUtil.h"

namespace rowspill::text {

std::string_view Trim(std::string_view s) {
  // For an all-blank or empty text the two loops meet at b == e and the result is empty.
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::string_view TrimRight(std::string_view s) {
  std::size_t e = s.size();
  while (e > 0 && IsBlank(s[e - 1])) --e;
  return s.substr(0, e);
}

std::string UpperCase(std::string_view s) {
  std::string r(s);
  UpperCaseInPlace(r);
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  LowerCaseInPlace(r);
  return r;
}

void UpperCaseInPlace(std::string& s) {
  for (char& c : s) c = ToUpper(c);
}

void LowerCaseInPlace(std::string& s) {
  for (char& c : s) c = ToLower(c);
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ToLower(a[i]) != ToLower(b[i])) return false;
  }
  return true;
}

std::size_t FindIgnoreCase(std::string_view hay, std::string_view needle) {
  // An empty needle is found at position 0, as with std::string_view::find.
  if (needle.empty()) return 0;
  if (needle.size() > hay.size()) return std::string_view::npos;
  // Written as i + size <= hay.size() so no unsigned subtraction can wrap; each position is
  // compared in full.
  for (std::size_t i = 0; i + needle.size() <= hay.size(); ++i) {
    if (EqualsIgnoreCase(hay.substr(i, needle.size()), needle)) return i;
  }
  return std::string_view::npos;
}

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  std::size_t pos = s.find(from);
  while (pos != std::string::npos) {
    s.replace(pos, from.size(), to);
    // The search resumes after the inserted text: replacing "a" with "aa" in "aa" gives "aaaa" and
    // ends.
    pos = s.find(from, pos + to.size());
  }
}

bool ReplaceFirst(std::string& s, std::string_view from, std::string_view to, std::size_t start) {
  if (from.empty()) return false;
  // A start beyond the text makes find return npos, so nothing is replaced and the result is
  // false.
  std::size_t pos = s.find(from, start);
  if (pos == std::string::npos) return false;
  s.replace(pos, from.size(), to);
  return true;
}

// parts must have room for maxParts views. Split("a,b,c", ',', parts, 2) gives "a" and "b,c" and
// returns 2; an empty text gives one empty piece; maxParts 0 writes nothing.
std::size_t Split(std::string_view s, char sep, std::string_view* parts, std::size_t maxParts) {
  if (maxParts == 0) return 0;
  std::size_t n = 0;
  std::size_t start = 0;
  // n + 1 < maxParts keeps the last slot free for the remainder.
  while (n + 1 < maxParts) {
    std::size_t pos = s.find(sep, start);
    if (pos == std::string_view::npos) break;
    parts[n++] = s.substr(start, pos - start);
    start = pos + 1;
  }
  parts[n++] = s.substr(start);
  return n;
}

bool IsDigits(std::string_view s, std::size_t minDigits, std::size_t maxDigits) {
  // With minDigits 0 an empty text passes, since the loop finds no non-digit.
  if (s.size() < minDigits || s.size() > maxDigits) return false;
  for (char c : s) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

std::string Dequote(std::string_view s, char quote) {
  // A text shorter than 2 bytes or not quoted at both ends is returned as is; Dequote("'it''s'",
  // '\'') gives it's.
  if (s.size() < 2 || s.front() != quote || s.back() != quote) return std::string(s);
  std::string inner;
  inner.reserve(s.size() - 2);
  std::size_t i = 1;
  const std::size_t last = s.size() - 1;
  while (i < last) {
    if (s[i] == quote) {
      // Inside a quoted text a quote must be doubled; a single one ends the
      // text early, so the whole value is not one quoted text.
      if (i + 1 < last && s[i + 1] == quote) {
        inner.push_back(quote);
        i += 2;
        continue;
      }
      return std::string(s);
    }
    inner.push_back(s[i]);
    ++i;
  }
  return inner;
}

}  // namespace rowspill::text
