// Conversions between the core's UTF-8 text and the encodings files use:
// an 8-bit code page (through iconv), UTF-16 little and big endian.
// Stateless functions; safe to call from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rowspill {

// Length of the UTF-8 sequence a lead byte starts (1 for a byte that starts
// none, so callers step over it).
inline size_t Utf8SeqLen(unsigned char c) {
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) return 2;
  if ((c & 0xF0) == 0xE0) return 3;
  if ((c & 0xF8) == 0xF0) return 4;
  return 1;
}

// Decodes the UTF-8 sequence at s[i] (of n bytes) into cp and its length;
// false for an ill-formed one (overlong, surrogate, beyond U+10FFFF,
// truncated), after which the caller consumes a single byte. Inline: it is
// on the per-value path of the output encoders.
inline bool DecodeUtf8(const unsigned char* s, size_t n, size_t i, uint32_t& cp, size_t& len) {
  unsigned char c = s[i];
  len = Utf8SeqLen(c);
  if (len == 1) {
    cp = c;
    return c < 0x80;
  }
  if (i + len > n) return false;
  cp = len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
  for (size_t k = 1; k < len; ++k) {
    unsigned char cc = s[i + k];
    if ((cc & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (cc & 0x3Fu);
  }
  constexpr uint32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
  return cp >= minimum[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

// UTF-8 to the code page; characters the code page cannot hold become "?".
// Appends to `out` so callers can reuse one buffer.
void Utf8ToCodePage(std::string_view utf8, const std::string& codePage, std::string& out);
std::string Utf8ToCodePage(std::string_view utf8, const std::string& codePage);
// Code page bytes to UTF-8; bytes the code page does not define become "?".
std::string CodePageToUtf8(std::string_view bytes, const std::string& codePage);

// UTF-8 to UTF-16 code units in the given byte order, appended to `out`.
// Ill-formed UTF-8 sequences become U+FFFD.
void Utf8ToUtf16(std::string_view utf8, bool bigEndian, std::string& out);
// UTF-16 bytes (no byte order mark) to UTF-8; lone surrogates become U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian);

// Decodes a text file's bytes: UTF-16LE/BE with byte order mark, UTF-8 with
// or without one, otherwise the code page. `kind` (optional) receives
// "UTF-16LE", "UTF-16BE", "UTF-8 + BOM", "UTF-8" or "ANSI".
std::string DecodeTextFile(std::string_view bytes, const std::string& codePage,
                           std::string* kind = nullptr);

}  // namespace rowspill

namespace rowspill {
// The code page that stands in for the system's 8-bit ("ANSI") code page.
// Set once at start-up from config.ini; "WINDOWS-1252" until then.
const std::string& SystemCodePage();
void SetSystemCodePage(const std::string& codePage);
}  // namespace rowspill
