/*
 * Converts UTF-8 text into UTF-16LE or Windows-1252 bytes appended to a TWireBuffer, counts UTF-16
 * code units, and decodes either encoding back into UTF-8. The two encoders reserve a worst-case
 * span with Grow, write through a raw pointer, then Truncate to the bytes actually written, so
 * nothing else may touch the buffer in between. Malformed input never fails: bad sequences become
 * U+FFFD, and characters Windows-1252 lacks become '?'.
 */
#include "TextCodec.h"

namespace rowspill::sampleserver {
namespace {

// Unicode code points of Windows-1252 bytes 0x80..0x9F (0 = unassigned).
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Decodes one code point at s[i], advancing i. Invalid sequences give U+FFFD.
inline uint32_t NextCodePoint(std::string_view s, size_t& i) {
  const auto c = static_cast<uint8_t>(s[i]);
  if (c < 0x80) {
    ++i;
    return c;
  }
  int extra;
  uint32_t cp;
  if ((c & 0xE0) == 0xC0) {
    extra = 1;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3;
    cp = c & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  // The last continuation byte sits at i + extra, so a sequence cut off by the end of s consumes
  // the rest of the input as one U+FFFD.
  if (i + extra >= s.size()) {
    i = s.size();
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    const auto cc = static_cast<uint8_t>(s[i + k]);
    // Only the bytes before the bad one are consumed, so that byte is decoded again as the start
    // of the next character.
    if ((cc & 0xC0) != 0x80) {
      i += k;
      return 0xFFFD;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  i += extra + 1;
  return cp > 0x10FFFF ? 0xFFFD : cp;
}

// Writes 1 to 4 bytes by magnitude; the callers pass values no larger than 0x10FFFF.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

size_t AppendUtf16(TWireBuffer& out, std::string_view s) {
  // Worst case two code units per byte; shrink afterwards.
  const size_t start = out.Size();
  // Each input byte yields at most two output bytes. ASCII gives 1 to 2, a 3-byte sequence gives
  // 2, a 4-byte sequence gives 4, and a stray byte gives a 2-byte U+FFFD. So s.size() * 2 always
  // suffices.
  uint8_t* p = out.Grow(s.size() * 2);
  uint8_t* const begin = p;
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<uint8_t>(s[i]);
    if (c < 0x80) {
      p[0] = c;
      p[1] = 0;
      p += 2;
      ++i;
      continue;
    }
    uint32_t cp = NextCodePoint(s, i);
    // Code points past the BMP become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving
    // high 0xD83D and low 0xDE00, each written low byte first.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      const uint16_t hi = static_cast<uint16_t>(0xD800 + (cp >> 10));
      const uint16_t lo = static_cast<uint16_t>(0xDC00 + (cp & 0x3FF));
      p[0] = static_cast<uint8_t>(hi);
      p[1] = static_cast<uint8_t>(hi >> 8);
      p[2] = static_cast<uint8_t>(lo);
      p[3] = static_cast<uint8_t>(lo >> 8);
      p += 4;
    } else {
      p[0] = static_cast<uint8_t>(cp);
      p[1] = static_cast<uint8_t>(cp >> 8);
      p += 2;
    }
  }
  const size_t written = static_cast<size_t>(p - begin);
  out.Truncate(start + written);
  return written;
}

// Decodes exactly as AppendUtf16 does, so the count is always half the bytes that function writes
// for the same text.
size_t Utf16Length(std::string_view s) {
  size_t n = 0;
  size_t i = 0;
  while (i < s.size()) {
    if (static_cast<uint8_t>(s[i]) < 0x80) {
      ++i;
      ++n;
      continue;
    }
    n += NextCodePoint(s, i) >= 0x10000 ? 2 : 1;
  }
  return n;
}

size_t AppendCp1252(TWireBuffer& out, std::string_view s) {
  const size_t start = out.Size();
  // Every ASCII byte or decoded sequence produces exactly one output byte, so s.size() bytes
  // suffice.
  uint8_t* p = out.Grow(s.size());
  uint8_t* const begin = p;
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<uint8_t>(s[i]);
    if (c < 0x80) {
      *p++ = c;
      ++i;
      continue;
    }
    const uint32_t cp = NextCodePoint(s, i);
    uint8_t b = '?';
    // U+00A0 to U+00FF keep their value, so "é" (U+00E9) becomes byte 0xE9. Other code points are
    // found in the table, where index k means byte 0x80 + k; zero slots are skipped so they never
    // match.
    if (cp >= 0xA0 && cp <= 0xFF) {
      b = static_cast<uint8_t>(cp);
    } else {
      for (int k = 0; k < 32; ++k) {
        if (kCp1252High[k] != 0 && kCp1252High[k] == cp) {
          b = static_cast<uint8_t>(0x80 + k);
          break;
        }
      }
    }
    *p++ = b;
  }
  const size_t written = static_cast<size_t>(p - begin);
  out.Truncate(start + written);
  return written;
}

// Reads little-endian units and drops an odd trailing byte. A high surrogate followed by a low one
// is combined. A high surrogate followed by anything else becomes U+FFFD, and that next unit is
// then read on its own. A lone low surrogate, or a high one at the end, also becomes U+FFFD.
std::string Utf16ToUtf8(const uint8_t* data, size_t byteCount) {
  std::string out;
  out.reserve(byteCount / 2);
  const size_t units = byteCount / 2;
  for (size_t i = 0; i < units; ++i) {
    uint32_t u = data[2 * i] | (data[2 * i + 1] << 8);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const uint32_t lo = data[2 * i + 2] | (data[2 * i + 3] << 8);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
        ++i;
      } else {
        u = 0xFFFD;
      }
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      u = 0xFFFD;
    }
    AppendUtf8(out, u);
  }
  return out;
}

std::string Cp1252ToUtf8(const uint8_t* data, size_t byteCount) {
  std::string out;
  out.reserve(byteCount);
  for (size_t i = 0; i < byteCount; ++i) {
    const uint8_t b = data[i];
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else if (b < 0xA0) {
      const uint16_t cp = kCp1252High[b - 0x80];
      AppendUtf8(out, cp != 0 ? cp : 0xFFFD);
    } else {
      AppendUtf8(out, b);
    }
  }
  return out;
}

}  // namespace rowspill::sampleserver
