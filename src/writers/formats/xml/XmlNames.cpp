/*
 * Turns arbitrary UTF-8 text into an XML element or attribute name. XmlName decodes one code point
 * at a time. Each code point that passes the name-start rule (first position) or the
 * name-character rule (later), and that the coverage has, is copied as its original bytes.
 * Anything else is written as "_xHHHH_" or "_xHHHHHHHH_". An underscore that already begins such a
 * sequence is encoded too, so literal input like "_x0041_" is not left looking like an escape.
 */
#include "writers/formats/xml/XmlNames.h"

#include <cstdint>

#include "base/TextCodec.h"

namespace rowspill {

namespace {

struct TRange {
  uint32_t First, Last;
};

// Letters outside ASCII that both the older (Appendix B) and the current
// XML name rules accept.
constexpr TRange kLetters[] = {
    {0x00C0, 0x00D6}, {0x00D8, 0x00F6}, {0x00F8, 0x00FF}, {0x0100, 0x0131}, {0x0134, 0x013E},
    {0x0141, 0x0148}, {0x014A, 0x017E}, {0x0180, 0x01C3}, {0x01CD, 0x01F0}, {0x01F4, 0x01F5},
    {0x01FA, 0x0217}, {0x0250, 0x02A8}, {0x0386, 0x0386}, {0x0388, 0x038A}, {0x038C, 0x038C},
    {0x038E, 0x03A1}, {0x03A3, 0x03CE}, {0x0401, 0x040C}, {0x040E, 0x044F}, {0x0451, 0x045C},
    {0x045E, 0x0481}, {0x0490, 0x04C4}, {0x05D0, 0x05EA}, {0x0621, 0x063A}, {0x0641, 0x064A},
    {0x1E00, 0x1E9B}, {0x1EA0, 0x1EF9}, {0x3041, 0x3094}, {0x30A1, 0x30FA}, {0x4E00, 0x9FA5},
    {0xAC00, 0xD7A3},
};

bool IsLetter(uint32_t cp) {
  // OR-ing 0x20 folds ASCII upper case onto lower case, so one range test covers both; below 0xC0
  // nothing else counts as a letter.
  if ((cp | 0x20) >= 'a' && (cp | 0x20) <= 'z') return true;
  if (cp < 0xC0) return false;
  for (const TRange& r : kLetters)
    if (cp >= r.First && cp <= r.Last) return true;
  return false;
}

bool IsNameStart(uint32_t cp) { return cp == '_' || IsLetter(cp); }

bool IsNameChar(uint32_t cp) {
  return IsNameStart(cp) || (cp >= '0' && cp <= '9') || cp == '-' || cp == '.' || cp == 0xB7 ||
         (cp >= 0x0300 && cp <= 0x0345);
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// "_xHHHH_" or "_xHHHHHHHH_" at `at`.
bool LooksEncoded(std::string_view s, size_t at) {
  // The name needs a "_x" start. Then the four-digit and eight-digit forms are each tried, each
  // needing a closing "_" inside the string and only hex digits between; "_x0041_" matches the
  // four-digit form.
  if (at + 1 >= s.size() || s[at] != '_' || s[at + 1] != 'x') return false;
  for (size_t digits : {size_t(4), size_t(8)}) {
    size_t end = at + 2 + digits;
    if (end >= s.size() || s[end] != '_') continue;
    bool hex = true;
    for (size_t k = at + 2; k < end; ++k) hex = hex && IsHex(s[k]);
    if (hex) return true;
  }
  return false;
}

void AppendEncoded(std::string& out, uint32_t cp) {
  static const char hex[] = "0123456789ABCDEF";
  // Code points above 0xFFFF take eight upper-case hex digits and all others four, zero-padded:
  // 0xE9 gives "_x00E9_".
  const int digits = cp > 0xFFFF ? 8 : 4;
  out += "_x";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += hex[(cp >> shift) & 0xF];
  out += '_';
}

}  // namespace

std::string XmlName(std::string_view name, TCharCoverage& coverage, bool attribute) {
  // An element name cannot be empty, so an empty input still yields a one-character name.
  if (name.empty()) return "_";
  std::string out;
  out.reserve(name.size());
  const auto* s = reinterpret_cast<const unsigned char*>(name.data());
  size_t i = 0;
  while (i < name.size()) {
    uint32_t cp;
    size_t len;
    // An undecodable byte is taken as U+FFFD and consumed alone. That code point passes neither
    // name rule, so it always comes out as "_xFFFD_".
    if (!DecodeUtf8(s, name.size(), i, cp, len)) {
      cp = 0xFFFD;
      len = 1;
    }
    const bool first = i == 0;
    // Only the code point at byte zero uses the start rule: "1st" gives "_x0031_st".
    bool keep = (first ? IsNameStart(cp) : IsNameChar(cp)) && coverage.Has(cp);
    if (cp == '_' && LooksEncoded(name, i)) keep = false;
    // For an attribute named exactly "xmlns", the first letter is encoded, giving "_x0078_mlns".
    if (first && attribute && name == "xmlns") keep = false;
    if (keep)
      out.append(name.data() + i, len);
    else
      AppendEncoded(out, cp);
    i += len;
  }
  return out;
}

}  // namespace rowspill
