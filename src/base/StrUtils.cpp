/*
 * Implements the core's ASCII-only text helpers: case folding, case-insensitive comparison and
 * search, trimming of bytes at or below the blank, replacement, list splitting and joining,
 * integer and boolean parsing, and a UTF-8 check. Every case-insensitive function goes through
 * LowerAscii, so none of them consults the locale. The integer parsers build on one another:
 * TryStrToInt64 does the parsing, TryStrToInt narrows the result to 32 bits, and StrToIntDef and
 * StrToInt add a default or an exception.
 */
#include "base/StrUtils.h"

#include <charconv>

#include "base/Errors.h"

namespace rowspill {

namespace {
// Changes a byte only inside A–Z, so the bytes of UTF-8 sequences, which are all 0x80 or above,
// pass through unchanged.
inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
// The unsigned cast keeps bytes of 0x80 and above from counting as blanks; as signed chars they
// would compare below ' ' and be trimmed.
inline bool IsTrimmable(char c) { return static_cast<unsigned char>(c) <= ' '; }
}  // namespace

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = LowerAscii(c);
  return r;
}

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = UpperAscii(c);
  return r;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

bool StartsText(std::string_view prefix, std::string_view s) {
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

bool EndsText(std::string_view suffix, std::string_view s) {
  return s.size() >= suffix.size() && SameText(s.substr(s.size() - suffix.size()), suffix);
}

size_t PosText(std::string_view needle, std::string_view hay) {
  // An empty needle is found at position 0, even in empty text.
  if (needle.empty()) return 0;
  if (needle.size() > hay.size()) return std::string_view::npos;
  // Tries each start where the needle still fits: for "Ab" in "xaB" these are starts 0 and 1, and
  // the match is at 1.
  for (size_t i = 0; i + needle.size() <= hay.size(); ++i)
    if (SameText(hay.substr(i, needle.size()), needle)) return i;
  return std::string_view::npos;
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsTrimmable(s[b])) ++b;
  while (e > b && IsTrimmable(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

std::string TrimLeft(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && IsTrimmable(s[b])) ++b;
  return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && IsTrimmable(s[e - 1])) --e;
  return std::string(s.substr(0, e));
}

std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
  std::string r;
  r.reserve(s.size());
  size_t pos = 0;
  while (true) {
    size_t hit = s.find(from, pos);
    if (hit == std::string_view::npos) break;
    r.append(s.substr(pos, hit - pos));
    r.append(to);
    // Scanning resumes after the whole match, so matches never overlap: "aaa" with "aa" replaced
    // by "b" gives "ba".
    pos = hit + from.size();
  }
  r.append(s.substr(pos));
  return r;
}

std::vector<std::string> SplitList(std::string_view value, std::string_view separator) {
  // Only the ends of the whole value are trimmed, not each entry: " a, b " split at "," gives "a"
  // and " b".
  std::string text = Trim(value);
  std::vector<std::string> out;
  size_t pos = 0;
  while (true) {
    size_t hit = text.find(separator, pos);
    if (hit == std::string::npos) {
      out.emplace_back(text.substr(pos));
      break;
    }
    out.emplace_back(text.substr(pos, hit - pos));
    pos = hit + separator.size();
  }
  return out;
}

std::string JoinList(const std::vector<std::string>& items, std::string_view separator) {
  std::string r;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) r.append(separator);
    r.append(items[i]);
  }
  return r;
}

std::optional<int64_t> TryStrToInt64(std::string_view s) {
  if (s.empty()) return std::nullopt;
  bool neg = false;
  size_t i = 0;
  if (s[0] == '-' || s[0] == '+') {
    neg = s[0] == '-';
    i = 1;
  }
  int base = 10;
  // The hex prefix is looked for after the sign, so "-0x10" reads as -16.
  if (s.size() > i + 1 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  } else if (s.size() > i && s[i] == '$') {
    base = 16;
    i += 1;
  }
  // A sign or prefix with no digits after it, such as "-" or "$", fails here.
  if (i >= s.size()) return std::nullopt;
  uint64_t v = 0;
  // from_chars takes no sign or prefix of its own, so a second sign or a doubled "0x" makes it
  // fail or stop early, and the check below rejects the text.
  auto [p, ec] = std::from_chars(s.data() + i, s.data() + s.size(), v, base);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  if (base == 16) {
    // Hexadecimal text is a bit pattern: $FFFFFFFF reads as -1 in 32 bits,
    // which callers narrowing to 32 bits rely on.
    if (v > 0xFFFFFFFFull && v > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    int64_t r = static_cast<int64_t>(v);
    return neg ? -r : r;
  }
  if (neg) {
    // Magnitudes up to INT64_MAX + 1 are allowed; 0 - v wraps in unsigned arithmetic, so
    // "-9223372036854775808" yields INT64_MIN.
    if (v > static_cast<uint64_t>(INT64_MAX) + 1) return std::nullopt;
    return static_cast<int64_t>(0 - v);
  }
  if (v > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
  return static_cast<int64_t>(v);
}

std::optional<int32_t> TryStrToInt(std::string_view s) {
  auto v = TryStrToInt64(s);
  if (!v) return std::nullopt;
  // An x, X or $ can only have passed TryStrToInt64 as a hex prefix, so such values up to
  // 0xFFFFFFFF are taken as 32-bit patterns: "$FFFFFFFF" gives -1.
  bool hex = s.find_first_of("xX$") != std::string_view::npos;
  if (hex && *v >= 0 && *v <= 0xFFFFFFFFll) return static_cast<int32_t>(static_cast<uint32_t>(*v));
  if (*v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(*v);
}

int32_t StrToIntDef(std::string_view s, int32_t def) {
  auto v = TryStrToInt(s);
  return v ? *v : def;
}

int32_t StrToInt(std::string_view s) {
  auto v = TryStrToInt(s);
  if (!v) throw EConvertTextError("'" + std::string(s) + "' is not a valid integer value");
  return *v;
}

std::string IntToStr(int64_t v) {
  char buf[24];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
  (void)ec;
  return std::string(buf, p);
}

std::optional<bool> TryStrToBool(std::string_view s) {
  // Unlike the integer parsers, this one trims first, so " -1 " reads as true and " 0x0 " reads as
  // false.
  std::string t = Trim(s);
  if (SameText(t, "true")) return true;
  if (SameText(t, "false")) return false;
  if (auto v = TryStrToInt64(t)) return *v != 0;
  return std::nullopt;
}

bool IsValidUtf8(std::string_view s) {
  size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int len;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
    else return false;
    if (i + len > n) return false;
    for (int k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Rejects overlong forms, surrogates and code points past U+10FFFF: C0 80 decodes to 0 in two
    // bytes, and ED A0 80 decodes to U+D800, so both fail.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
        cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

}  // namespace rowspill
