/*
 * Writes the fixed text forms of integers, floating-point values, dates, timestamps, GUIDs and
 * bytes, normalises the driver's text for decimals and temporal values, and converts UTF-16LE to
 * UTF-8. Put2, Put4 and PutFraction assemble the date and time fields. Each public function writes
 * into the caller's buffer, returns the byte count and writes no terminator.
 */
#include "odbc/OdbcFormat.h"

#include <bit>
#include <charconv>
#include <cstring>

#include "base/DigitPairs.h"

namespace rowspill::odbc {

namespace {

// v in 0..99 (calendar and clock fields); of a larger value the last two
// digits, as the division form gave.
char* Put2(char* p, int v) { return PutTwoDigits(p, static_cast<unsigned>(v)); }

char* Put4(char* p, int v) {
  // Years outside 0..9999 are written by to_chars without padding (12 bytes hold any int); in
  // range they are always four digits, so 7 becomes "0007".
  if (v < 0 || v > 9999) {
    return std::to_chars(p, p + 12, v).ptr;
  }
  p = Put2(p, v / 100);
  return Put2(p, v % 100);
}

// "." and the nine-digit fraction without trailing zeros; nothing for 0.
char* PutFraction(char* p, uint32_t ns) {
  if (ns == 0) return p;
  char digits[9];
  // The last digit goes in slot 8 and pairs fill slots 6, 4, 2, 0 from the right: 120000000 gives
  // "120000000", which is trimmed to ".12".
  digits[8] = static_cast<char>('0' + ns % 10);
  uint32_t rest = ns / 10;
  for (int i = 6; i >= 0; i -= 2) {
    PutTwoDigits(digits + i, rest);
    rest /= 100;
  }
  // ns is not 0 here, so at least one digit is left after trimming.
  int n = 9;
  while (n > 0 && digits[n - 1] == '0') --n;
  *p++ = '.';
  std::memcpy(p, digits, static_cast<size_t>(n));
  return p + n;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

size_t FormatInt64(char* out, int64_t v) {
  return static_cast<size_t>(std::to_chars(out, out + kFormatBufferSize, v).ptr - out);
}

size_t FormatDouble(char* out, double v) {
  return static_cast<size_t>(std::to_chars(out, out + kFormatBufferSize, v).ptr - out);
}

size_t FormatFloat(char* out, float v) {
  return static_cast<size_t>(std::to_chars(out, out + kFormatBufferSize, v).ptr - out);
}

size_t FormatDate(char* out, int year, int month, int day) {
  char* p = Put4(out, year);
  *p++ = '-';
  p = Put2(p, month);
  *p++ = '-';
  p = Put2(p, day);
  return static_cast<size_t>(p - out);
}

size_t FormatDateTime(char* out, int year, int month, int day, int hour, int minute, int second,
                      uint32_t fractionNs) {
  // The time part continues right after the date, at the length FormatDate returned.
  char* p = out + FormatDate(out, year, month, day);
  *p++ = ' ';
  p = Put2(p, hour);
  *p++ = ':';
  p = Put2(p, minute);
  *p++ = ':';
  p = Put2(p, second);
  p = PutFraction(p, fractionNs);
  return static_cast<size_t>(p - out);
}

size_t FormatGuid(char* out, uint32_t data1, uint16_t data2, uint16_t data3, const uint8_t data4[8]) {
  char* p = out;
  // data1 is written most significant byte first, as are data2 and data3, giving 8, 4 and 4 hex
  // digits.
  for (int shift = 24; shift >= 0; shift -= 8) p = PutHexByte(p, static_cast<uint8_t>(data1 >> shift));
  *p++ = '-';
  p = PutHexByte(p, static_cast<uint8_t>(data2 >> 8));
  p = PutHexByte(p, static_cast<uint8_t>(data2));
  *p++ = '-';
  p = PutHexByte(p, static_cast<uint8_t>(data3 >> 8));
  p = PutHexByte(p, static_cast<uint8_t>(data3));
  *p++ = '-';
  for (int i = 0; i < 8; ++i) {
    // The dash after data4's first two bytes splits them from the last six.
    if (i == 2) *p++ = '-';
    p = PutHexByte(p, data4[i]);
  }
  return static_cast<size_t>(p - out);
}

size_t FormatHex(char* out, std::string_view bytes) {
  char* p = out;
  for (unsigned char b : bytes) p = PutHexByte(p, b);
  return static_cast<size_t>(p - out);
}

size_t NormalizeDecimal(char* out, std::string_view text, int scale) {
  char* p = out;
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  size_t end = text.size();
  while (end > i && text[end - 1] == ' ') --end;
  // A leading "+" is dropped and a "-" kept.
  if (i < end && (text[i] == '-' || text[i] == '+')) {
    if (text[i] == '-') *p++ = '-';
    ++i;
  }
  size_t dot = text.find('.', i);
  // No dot inside the trimmed text means the whole text is the integer part: " +12 " with scale 2
  // gives "12.00".
  if (dot >= end) dot = end;
  if (dot == i) *p++ = '0';
  std::memcpy(p, text.data() + i, dot - i);
  p += dot - i;
  // Fraction digits beyond scale are kept; only a shorter fraction is padded with zeros.
  int have = dot < end ? static_cast<int>(end - dot - 1) : 0;
  // With scale 0 and no fraction digits no dot is written, so "7." gives "7".
  if (scale > 0 || have > 0) {
    *p++ = '.';
    if (have > 0) {
      std::memcpy(p, text.data() + dot + 1, static_cast<size_t>(have));
      p += have;
    }
    for (int k = have; k < scale; ++k) *p++ = '0';
  }
  return static_cast<size_t>(p - out);
}

size_t NormalizeTemporalText(char* out, std::string_view text) {
  // Copy up to the fraction, then the fraction without trailing zeros, then
  // the rest (the offset).
  size_t dot = text.find('.');
  // A text with no dot, or whose dot is not preceded by a digit, is copied unchanged.
  if (dot == std::string_view::npos || dot == 0 || !IsDigit(text[dot - 1])) {
    std::memcpy(out, text.data(), text.size());
    return text.size();
  }
  size_t fracEnd = dot + 1;
  while (fracEnd < text.size() && IsDigit(text[fracEnd])) ++fracEnd;
  size_t lastNonZero = dot;
  for (size_t k = dot + 1; k < fracEnd; ++k)
    if (text[k] != '0') lastNonZero = k;
  char* p = out;
  std::memcpy(p, text.data(), dot);
  p += dot;
  // An all-zero fraction drops the dot too: "05.0000000 +01:00" gives "05 +01:00";
  // "03:04:05.1230000" gives "03:04:05.123".
  if (lastNonZero > dot) {
    std::memcpy(p, text.data() + dot, lastNonZero - dot + 1);
    p += lastNonZero - dot + 1;
  }
  std::memcpy(p, text.data() + fracEnd, text.size() - fracEnd);
  p += text.size() - fracEnd;
  return static_cast<size_t>(p - out);
}

size_t Utf16LeToUtf8(char* out, std::string_view bytes) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  // An odd last byte is left out by this whole-unit count.
  const size_t units = bytes.size() / 2;
  char* p = out;
  size_t i = 0;
  while (i < units) {
    // Runs of ASCII, the usual case, four units at a time (the bytes read
    // as one little-endian word).
    static_assert(std::endian::native == std::endian::little, "UTF-16LE units are read as native words");
    while (i + 4 <= units) {
      uint64_t four;
      std::memcpy(&four, in + 2 * i, 8);
      // Each 16-bit unit must be below 0x80, so its high byte and the top bit of its low byte must
      // be clear; any other unit leaves the fast path for the per-unit code below.
      if ((four & 0xFF80FF80FF80FF80ull) != 0) break;
      p[0] = static_cast<char>(four);
      p[1] = static_cast<char>(four >> 16);
      p[2] = static_cast<char>(four >> 32);
      p[3] = static_cast<char>(four >> 48);
      p += 4;
      i += 4;
    }
    if (i >= units) break;
    uint32_t u = static_cast<uint32_t>(in[2 * i]) | (static_cast<uint32_t>(in[2 * i + 1]) << 8);
    ++i;
    // One, two or three UTF-8 bytes by range: U+00E9 becomes C3 A9.
    if (u < 0x80) {
      *p++ = static_cast<char>(u);
    } else if (u < 0x800) {
      *p++ = static_cast<char>(0xC0 | (u >> 6));
      *p++ = static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0xD800 || u > 0xDFFF) {
      *p++ = static_cast<char>(0xE0 | (u >> 12));
      *p++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      *p++ = static_cast<char>(0x80 | (u & 0x3F));
    } else {
      // Looks at the next unit without consuming it; at the end of input 0 stands in, and it fails
      // the low-surrogate test.
      const uint32_t lo = i < units ? (static_cast<uint32_t>(in[2 * i]) | (static_cast<uint32_t>(in[2 * i + 1]) << 8)) : 0;
      // Only a high surrogate followed by a low one takes both units; a lone low or unpaired high
      // surrogate becomes "?" and the next unit is read again on its own.
      if (u <= 0xDBFF && lo >= 0xDC00 && lo <= 0xDFFF) {
        ++i;
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as four bytes.
        const uint32_t cp = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
        *p++ = static_cast<char>(0xF0 | (cp >> 18));
        *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (cp & 0x3F));
      } else {
        *p++ = '?';
      }
    }
  }
  return static_cast<size_t>(p - out);
}

}  // namespace rowspill::odbc
