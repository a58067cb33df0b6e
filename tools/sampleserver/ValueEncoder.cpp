/*
 * Turns one SQLite value into the TDS row bytes of a column's wire kind. EncodeValue switches on
 * TWireKind and writes that kind's NULL marker first. Otherwise it coerces the stored integer,
 * float, text or blob through helpers: IntegerFromValue for integers, ScaledFromValue and
 * ParseScaled for exact fixed-point, ParseDateTime with DaysFromYearOne for dates, and ParseGuid
 * for identifiers. Length prefixes not known in advance are written as zero and patched once the
 * payload is appended. Failures fill TConversionError through ConversionFailed or Overflow and
 * return false.
 */
#include "ValueEncoder.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "TextCodec.h"

namespace rowspill::sampleserver {
namespace {

using u128 = unsigned __int128;

// sqlite3_value_text is called before sqlite3_value_bytes so the count is that of the UTF-8 text;
// a null pointer, as for SQL NULL, yields an empty view.
std::string_view ValueText(sqlite3_value* v) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
  const int n = sqlite3_value_bytes(v);
  return p ? std::string_view(p, static_cast<size_t>(n)) : std::string_view();
}

// Error messages quote at most the first 100 bytes of the value.
std::string Shorten(std::string_view s) {
  return std::string(s.substr(0, 100));
}

bool Fail(TConversionError& e, int number, std::string message) {
  e.Number = number;
  e.Message = std::move(message);
  return false;
}

bool ConversionFailed(TConversionError& e, std::string_view text, const TSqlType& t) {
  // The error depends on the type family: date/time types, uniqueidentifier and numeric types each
  // get their own number, and every other type gets 245 with the quoted value.
  if (t.Id == TSqlTypeId::Date || t.Id == TSqlTypeId::Time || t.Id == TSqlTypeId::DateTime ||
      t.Id == TSqlTypeId::DateTime2 || t.Id == TSqlTypeId::SmallDateTime ||
      t.Id == TSqlTypeId::DateTimeOffset) {
    return Fail(e, 241, "Conversion failed when converting date and/or time from character string.");
  }
  if (t.Id == TSqlTypeId::UniqueIdentifier) {
    return Fail(e, 8169,
                "Conversion failed when converting from a character string to uniqueidentifier.");
  }
  if (t.Id == TSqlTypeId::Decimal || t.Id == TSqlTypeId::Numeric || t.Id == TSqlTypeId::Money ||
      t.Id == TSqlTypeId::SmallMoney || t.Id == TSqlTypeId::Float || t.Id == TSqlTypeId::Real) {
    return Fail(e, 8114, "Error converting data type varchar to " + t.BaseName() + ".");
  }
  return Fail(e, 245, "Conversion failed when converting the varchar value '" + Shorten(text) +
                          "' to data type " + t.BaseName() + ".");
}

bool Overflow(TConversionError& e, const TSqlType& t, std::string_view text) {
  // Decimal and numeric report 8115 without the value; all other types report 220 with the
  // shortened value.
  if (t.Id == TSqlTypeId::Decimal || t.Id == TSqlTypeId::Numeric) {
    return Fail(e, 8115, "Arithmetic overflow error converting varchar to data type numeric.");
  }
  return Fail(e, 220, "Arithmetic overflow error for data type " + t.BaseName() + ", value = " +
                          Shorten(text) + ".");
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Parses decimal text ("-12.345", "1e5", "1.5E-3") into a magnitude scaled
// by 10^scale, rounding half away from zero. False when not a number or
// when the magnitude exceeds 38 digits.
bool ParseScaled(std::string_view s, int scale, bool& negative, u128& magnitude) {
  s = Trim(s);
  negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  // A currency sign is accepted after the sign, so "-$1,234.50" parses.
  if (!s.empty() && s[0] == '$') s.remove_prefix(1);
  // Digits go to a fixed buffer: this runs once per value.
  char digitBuffer[80];
  size_t digitCount = 0;
  int pointPos = -1;
  size_t i = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      // Digits beyond the 80-byte buffer reject the text.
      if (digitCount == sizeof digitBuffer) return false;
      digitBuffer[digitCount++] = c;
    } else if (c == '.' && pointPos < 0) {
      pointPos = static_cast<int>(digitCount);
    } else if (c == ',') {
      continue;
    } else {
      // The first other character ends the mantissa; only an exponent may follow, and any
      // remaining text fails at the i != s.size() check.
      break;
    }
  }
  const std::string_view digits(digitBuffer, digitCount);
  if (digits.empty()) return false;
  int exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    // A leading '+' on the exponent is stepped over here, since from_chars does not accept it.
    auto [p, ec] = std::from_chars(s.data() + i + (i < s.size() && s[i] == '+' ? 1 : 0),
                                   s.data() + s.size(), exponent);
    if (ec != std::errc()) return false;
    i = static_cast<size_t>(p - s.data());
  }
  if (i != s.size()) return false;
  // Without a decimal point every digit is integral.
  if (pointPos < 0) pointPos = static_cast<int>(digits.size());
  // Value = digits * 10^(exponent - (len - pointPos)); we want value*10^scale.
  const int shift = exponent - (static_cast<int>(digits.size()) - pointPos) + scale;
  u128 m = 0;
  // Magnitudes above 2^126 are rejected as each digit or power of ten is added.
  const u128 limit = static_cast<u128>(1) << 126;
  int keep = static_cast<int>(digits.size());
  bool roundUp = false;
  // A negative shift drops trailing digits and the first dropped digit decides rounding: in the
  // example keep = 4, digit '5' rounds 1234 up to 1235, and the sign stays separate, so rounding
  // is away from zero.
  if (shift < 0) {
    keep = static_cast<int>(digits.size()) + shift;
    // When more digits are dropped than exist, the value rounds to zero.
    if (keep < 0) {
      magnitude = 0;
      return true;
    }
    roundUp = digits[static_cast<size_t>(keep)] >= '5';
  }
  for (int k = 0; k < keep; ++k) {
    m = m * 10 + static_cast<unsigned>(digits[static_cast<size_t>(k)] - '0');
    if (m > limit) return false;
  }
  // A positive shift appends zeros: "1e5" at scale 0 gives shift 5 and m = 100000.
  for (int k = 0; k < shift; ++k) {
    m *= 10;
    if (m > limit) return false;
  }
  if (roundUp) ++m;
  magnitude = m;
  return true;
}

u128 Pow10(int n) {
  u128 r = 1;
  for (int i = 0; i < n; ++i) r *= 10;
  return r;
}

bool ScaledFromValue(sqlite3_value* v, int scale, bool& negative, u128& magnitude) {
  if (sqlite3_value_type(v) == SQLITE_INTEGER) {
    const int64_t x = sqlite3_value_int64(v);
    negative = x < 0;
    // Negation in unsigned arithmetic turns INT64_MIN into 2^63 instead of overflowing.
    const uint64_t a = negative ? 0 - static_cast<uint64_t>(x) : static_cast<uint64_t>(x);
    magnitude = static_cast<u128>(a) * Pow10(scale);
    return true;
  }
  if (sqlite3_value_type(v) == SQLITE_FLOAT) {
    // The shortest round-trip text of the double is what the user stored.
    char buf[64];
    const double d = sqlite3_value_double(v);
    // Without a format argument, to_chars gives the shortest form that round-trips, so 0.1 parses
    // as "0.1" rather than its full binary expansion.
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, d);
    if (ec != std::errc()) return false;
    return ParseScaled(std::string_view(buf, static_cast<size_t>(p - buf)), scale, negative,
                       magnitude);
  }
  return ParseScaled(ValueText(v), scale, negative, magnitude);
}

bool IntegerFromValue(sqlite3_value* v, int64_t& out) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      out = sqlite3_value_int64(v);
      return true;
    case SQLITE_FLOAT: {
      const double d = sqlite3_value_double(v);
      // Values outside about ±9.3e18 are refused before the cast, and NaN fails both comparisons.
      if (!(d > -9.3e18 && d < 9.3e18)) return false;
      out = static_cast<int64_t>(d);  // SQL Server truncates toward zero
      return true;
    }
    default: {
      // Text must be digits with an optional sign, surrounded only by blanks or tabs; "12abc" and
      // "" fail.
      std::string_view s = Trim(ValueText(v));
      if (!s.empty() && s[0] == '+') s.remove_prefix(1);
      auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
      return ec == std::errc() && p == s.data() + s.size() && !s.empty();
    }
  }
}

// Reads exactly count digits and advances p; a missing digit returns -1, which the callers' range
// checks reject.
int ParseDigits(const char*& p, const char* end, int count) {
  int v = 0;
  for (int i = 0; i < count; ++i) {
    if (p >= end || *p < '0' || *p > '9') return -1;
    v = v * 10 + (*p - '0');
    ++p;
  }
  return v;
}

// 100-nanosecond ticks since midnight; 01:00:00.5 gives 36000000000 + 5000000 = 36005000000.
int64_t TimeTicks(const TDateTimeParts& t) {
  return ((static_cast<int64_t>(t.Hour) * 60 + t.Minute) * 60 + t.Second) * 10000000LL +
         t.Fraction100ns;
}

// Time of day in units of 10^-scale seconds, rounded.
int64_t ScaledTime(int64_t ticks100ns, int scale) {
  // Divides by 10^(7 - scale), rounding half up: at scale 3, 12345678 ticks become (12345678 +
  // 5000) / 10000 = 1235.
  int64_t div = 1;
  for (int i = scale; i < 7; ++i) div *= 10;
  return (ticks100ns + div / 2) / div;
}

// Scales 0–2 take 3 bytes, 3–4 take 4, 5–7 take 5.
int TimeBytes(int scale) { return scale <= 2 ? 3 : scale <= 4 ? 4 : 5; }

void WriteShortLen(TWireBuffer& out, size_t at, size_t n) {
  out.PatchU16(at, static_cast<uint16_t>(n));
}

// Text, ntext and image values are preceded by a 16-byte text pointer, an 8-byte timestamp and a
// 4-byte data length.
void WriteTextPointerHeader(TWireBuffer& out, uint32_t length) {
  out.U8(16);
  static const uint8_t pointer[16] = {0x74, 0x65, 0x78, 0x74, 0x70, 0x74, 0x72, 0,
                                      0,    0,    0,    0,    0,    0,    0,    1};
  out.Bytes(pointer, 16);
  out.U64(0);  // timestamp
  out.U32(length);
}

bool ParseGuid(sqlite3_value* v, uint8_t g[16]) {
  // A 16-byte blob is taken as already in byte order; anything else is read as hex text.
  if (sqlite3_value_type(v) == SQLITE_BLOB && sqlite3_value_bytes(v) == 16) {
    std::memcpy(g, sqlite3_value_blob(v), 16);
  } else {
    std::string_view s = Trim(ValueText(v));
    int n = 0;
    for (char c : s) {
      // Dashes and braces are ignored wherever they occur, so braced and undashed forms are both
      // accepted.
      if (c == '-' || c == '{' || c == '}') continue;
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else return false;
      // A 33rd digit fails here before indexing past g; fewer than 32 digits fail below.
      if (n >= 32) return false;
      // Even-numbered digits set the high nibble, odd ones OR in the low nibble.
      if (n % 2 == 0) g[n / 2] = static_cast<uint8_t>(d << 4);
      else g[n / 2] |= static_cast<uint8_t>(d);
      ++n;
    }
    if (n != 32) return false;
  }
  // The first three groups travel little-endian.
  std::swap(g[0], g[3]);
  std::swap(g[1], g[2]);
  std::swap(g[4], g[5]);
  std::swap(g[6], g[7]);
  return true;
}

}  // namespace

int64_t DaysFromYearOne(int y, int m, int d) {
  // Civil-date to day-count (proleptic Gregorian), days since 1970-01-01.
  y -= m <= 2;
  // For negative years this rounds the division toward minus infinity, so eras stay whole 400-year
  // cycles of 146097 days.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days1970 = era * 146097 + doe - 719468;
  // The 1970-based count is shifted by 719162 days so that it counts from year one, as declared.
  return days1970 + 719162;
}

bool ParseDateTime(const char* text, size_t length, TDateTimeParts& out) {
  const char* p = text;
  const char* end = text + length;
  while (p < end && *p == ' ') ++p;
  while (end > p && end[-1] == ' ') --end;
  out = TDateTimeParts{};
  // A date is tried only when at least 10 characters remain and the fifth is '-'; otherwise the
  // text must begin with a time.
  if (end - p >= 10 && p[4] == '-') {
    out.Year = ParseDigits(p, end, 4);
    if (p >= end || *p++ != '-') return false;
    out.Month = ParseDigits(p, end, 2);
    if (p >= end || *p++ != '-') return false;
    out.Day = ParseDigits(p, end, 2);
    // A -1 from ParseDigits for year, month or day fails these checks.
    if (out.Year < 1 || out.Month < 1 || out.Month > 12 || out.Day < 1) return false;
    static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The table allows February 29; this leap rule rejects it in other years, including centuries
    // not divisible by 400.
    const bool leap = (out.Year % 4 == 0 && out.Year % 100 != 0) || out.Year % 400 == 0;
    if (out.Day > kDays[out.Month - 1] || (out.Month == 2 && out.Day == 29 && !leap)) return false;
    out.HasDate = true;
    // After a date, a blank or 'T' introduces a time, an offset may follow directly, and anything
    // else fails.
    if (p < end && (*p == ' ' || *p == 'T')) {
      ++p;
    } else if (p < end && (*p == '+' || *p == '-' || *p == 'Z')) {
      // date followed directly by an offset
    } else if (p != end) {
      return false;
    }
  }
  if (p < end && *p >= '0' && *p <= '9') {
    out.Hour = ParseDigits(p, end, 2);
    if (p >= end || *p++ != ':') return false;
    out.Minute = ParseDigits(p, end, 2);
    if (p < end && *p == ':') {
      ++p;
      out.Second = ParseDigits(p, end, 2);
      if (p < end && *p == '.') {
        ++p;
        int64_t frac = 0;
        int digits = 0;
        while (p < end && *p >= '0' && *p <= '9') {
          // Only the first seven fraction digits count; later digits are skipped without rounding,
          // and shorter fractions are scaled up, so ".5" becomes 5000000.
          if (digits < 7) {
            frac = frac * 10 + (*p - '0');
            ++digits;
          }
          ++p;
        }
        for (; digits < 7; ++digits) frac *= 10;
        out.Fraction100ns = frac;
      }
    }
    // These range checks also catch a -1 from a missing digit.
    if (out.Hour < 0 || out.Hour > 23 || out.Minute < 0 || out.Minute > 59 || out.Second < 0 ||
        out.Second > 59) {
      return false;
    }
    out.HasTime = true;
  }
  while (p < end && *p == ' ') ++p;
  if (p < end && *p == 'Z') {
    ++p;
    out.HasOffset = true;
  } else if (p < end && (*p == '+' || *p == '-')) {
    const int sign = *p == '-' ? -1 : 1;
    ++p;
    const int h = ParseDigits(p, end, 2);
    if (p >= end || *p++ != ':') return false;
    const int m = ParseDigits(p, end, 2);
    // Offsets up to ±14:59 are accepted; "-05:30" gives -330 minutes.
    if (h < 0 || h > 14 || m < 0 || m > 59) return false;
    out.OffsetMinutes = sign * (h * 60 + m);
    out.HasOffset = true;
  }
  // Trailing text fails, and so does an offset with no date or time.
  return p == end && (out.HasDate || out.HasTime);
}

bool EncodeValue(TWireBuffer& out, sqlite3_value* v, const TWireColumn& c, TConversionError& e) {
  const bool isNull = sqlite3_value_type(v) == SQLITE_NULL;
  const TSqlType& t = c.Type;
  switch (c.Kind) {
    case TWireKind::IntN: {
      if (isNull) {
        out.U8(0);
        return true;
      }
      int64_t x;
      if (!IntegerFromValue(v, x)) return ConversionFailed(e, ValueText(v), t);
      // Eight bytes always fit; 4 and 2 check signed ranges; 1 byte is unsigned 0–255.
      const bool fits = c.ByteLength == 8   ? true
                        : c.ByteLength == 4 ? (x >= INT32_MIN && x <= INT32_MAX)
                        : c.ByteLength == 2 ? (x >= INT16_MIN && x <= INT16_MAX)
                                            : (x >= 0 && x <= 255);
      if (!fits) return Overflow(e, t, ValueText(v));
      out.U8(static_cast<uint8_t>(c.ByteLength));
      // A negative value reaches UInt as its two's-complement bit pattern.
      out.UInt(static_cast<uint64_t>(x), c.ByteLength);
      return true;
    }
    case TWireKind::BitN: {
      if (isNull) {
        out.U8(0);
        return true;
      }
      int64_t x;
      // Text that is not an integer may still be "true" or "false" in any case; every nonzero
      // number becomes 1.
      if (!IntegerFromValue(v, x)) {
        std::string_view s = Trim(ValueText(v));
        if (s.size() == 4 && strncasecmp(s.data(), "true", 4) == 0) x = 1;
        else if (s.size() == 5 && strncasecmp(s.data(), "false", 5) == 0) x = 0;
        else return ConversionFailed(e, s, t);
      }
      out.U8(1);
      out.U8(x != 0 ? 1 : 0);
      return true;
    }
    case TWireKind::DecimalN:
    case TWireKind::MoneyN: {
      if (isNull) {
        out.U8(0);
        return true;
      }
      // Money is fixed-point with 4 decimal places, so 1.5 becomes magnitude 15000.
      const int scale = c.Kind == TWireKind::MoneyN ? 4 : t.Scale;
      bool negative;
      u128 m;
      if (!ScaledFromValue(v, scale, negative, m)) return ConversionFailed(e, ValueText(v), t);
      if (c.Kind == TWireKind::DecimalN) {
        // Precision p allows magnitudes below 10^p: decimal(5,2) takes 999.99 (99999) but not
        // 1000.00 (100000).
        if (m >= Pow10(t.Precision)) return Overflow(e, t, ValueText(v));
        out.U8(static_cast<uint8_t>(c.ByteLength));
        // The sign byte is 1 for positive and 0 for negative; zero always goes out positive, so
        // "-0.00" never gives a negative zero.
        out.U8(negative && m != 0 ? 0 : 1);
        const int n = c.ByteLength - 1;
        uint8_t* p = out.Grow(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(m >> (8 * i));
        return true;
      }
      // The negative side allows one more unit (2^63 or 2^31), as two's complement does.
      const u128 limit = c.ByteLength == 8 ? (static_cast<u128>(1) << 63) : (static_cast<u128>(1) << 31);
      if (negative ? m > limit : m >= limit) return Overflow(e, t, ValueText(v));
      const int64_t x = negative ? static_cast<int64_t>(0 - static_cast<uint64_t>(m)) : static_cast<int64_t>(m);
      out.U8(static_cast<uint8_t>(c.ByteLength));
      if (c.ByteLength == 8) {
        const auto u = static_cast<uint64_t>(x);
        // Eight-byte money is sent as the high 32 bits, then the low 32 bits.
        out.U32(static_cast<uint32_t>(u >> 32));
        out.U32(static_cast<uint32_t>(u));
      } else {
        out.U32(static_cast<uint32_t>(static_cast<int32_t>(x)));
      }
      return true;
    }
    case TWireKind::FloatN: {
      if (isNull) {
        out.U8(0);
        return true;
      }
      double d;
      // Integers are widened to double; text must parse completely as a number after trimming.
      if (sqlite3_value_type(v) == SQLITE_INTEGER || sqlite3_value_type(v) == SQLITE_FLOAT) {
        d = sqlite3_value_double(v);
      } else {
        std::string_view s = Trim(ValueText(v));
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
        if (ec != std::errc() || p != s.data() + s.size()) return ConversionFailed(e, s, t);
      }
      out.U8(static_cast<uint8_t>(c.ByteLength));
      if (c.ByteLength == 8) {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        out.U64(bits);
      } else {
        const float f = static_cast<float>(d);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        out.U32(bits);
      }
      return true;
    }
    case TWireKind::Guid: {
      if (isNull) {
        out.U8(0);
        return true;
      }
      uint8_t g[16];
      if (!ParseGuid(v, g)) return ConversionFailed(e, ValueText(v), t);
      out.U8(16);
      out.Bytes(g, 16);
      return true;
    }
    case TWireKind::ShortChar:
    case TWireKind::ShortNChar:
    case TWireKind::DateTimeAsNChar: {
      if (isNull) {
        out.U16(0xFFFF);
        return true;
      }
      const size_t at = out.Size();
      out.U16(0);
      const std::string_view s = ValueText(v);
      // ShortChar encodes to Windows-1252, the other two kinds to UTF-16LE; n counts bytes.
      size_t n = c.Kind == TWireKind::ShortChar ? AppendCp1252(out, s) : AppendUtf16(out, s);
      if (n > static_cast<size_t>(c.MaxLength)) {
        out.Truncate(at + 2 + static_cast<size_t>(c.MaxLength));
        n = static_cast<size_t>(c.MaxLength);
      }
      // Example: MaxLength 10 holding "ab" in UTF-16 has n = 4, and three space/zero pairs bring
      // it to 10.
      if (c.PadFixed) {
        const bool wide = c.Kind == TWireKind::ShortNChar;
        while (n < static_cast<size_t>(c.MaxLength)) {
          out.U8(' ');
          if (wide) out.U8(0);
          n += wide ? 2 : 1;
        }
      }
      WriteShortLen(out, at, n);
      return true;
    }
    case TWireKind::ShortBinary: {
      if (isNull) {
        out.U16(0xFFFF);
        return true;
      }
      size_t n = static_cast<size_t>(sqlite3_value_bytes(v));
      const void* p = sqlite3_value_blob(v);
      if (n > static_cast<size_t>(c.MaxLength)) n = static_cast<size_t>(c.MaxLength);
      // Binary length is known before writing, so it goes first: MaxLength when padded, otherwise
      // the clipped size; the padding is zero bytes.
      out.U16(static_cast<uint16_t>(c.PadFixed ? c.MaxLength : static_cast<int>(n)));
      out.Bytes(p, n);
      if (c.PadFixed) {
        for (size_t k = n; k < static_cast<size_t>(c.MaxLength); ++k) out.U8(0);
      }
      return true;
    }
    case TWireKind::PlpChar:
    case TWireKind::PlpNChar:
    case TWireKind::PlpXml:
    case TWireKind::PlpBinary: {
      if (isNull) {
        // A PLP NULL is an all-ones 8-byte total length with no chunks.
        out.U64(~0ULL);
        return true;
      }
      // Layout: 8-byte total length, 4-byte length of the single chunk, payload, then a 4-byte
      // zero terminator; both lengths are patched once n is known.
      const size_t lengthAt = out.Size();
      out.U64(0);
      out.U32(0);
      size_t n;
      if (c.Kind == TWireKind::PlpBinary) {
        n = static_cast<size_t>(sqlite3_value_bytes(v));
        out.Bytes(sqlite3_value_blob(v), n);
      } else if (c.Kind == TWireKind::PlpChar) {
        n = AppendCp1252(out, ValueText(v));
      } else {
        n = AppendUtf16(out, ValueText(v));
      }
      uint8_t* p = out.Data() + lengthAt;
      // The total length is patched little-endian.
      for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(static_cast<uint64_t>(n) >> (8 * i));
      if (n == 0) {
        // An empty value has no chunk, only the terminator.
        out.Truncate(lengthAt + 8);
      } else {
        for (int i = 0; i < 4; ++i) p[8 + i] = static_cast<uint8_t>(n >> (8 * i));
      }
      out.U32(0);
      return true;
    }
    case TWireKind::Text:
    case TWireKind::NText:
    case TWireKind::Image: {
      // NULL is a zero text-pointer length byte with nothing after it.
      if (isNull) {
        out.U8(0);
        return true;
      }
      WriteTextPointerHeader(out, 0);
      // This is the 4-byte data length that WriteTextPointerHeader left at 0.
      const size_t lengthAt = out.Size() - 4;
      size_t n;
      if (c.Kind == TWireKind::Image) {
        n = static_cast<size_t>(sqlite3_value_bytes(v));
        out.Bytes(sqlite3_value_blob(v), n);
      } else if (c.Kind == TWireKind::Text) {
        n = AppendCp1252(out, ValueText(v));
      } else {
        n = AppendUtf16(out, ValueText(v));
      }
      uint8_t* p = out.Data() + lengthAt;
      for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(n >> (8 * i));
      return true;
    }
    case TWireKind::DateTimeN:
    case TWireKind::Date:
    case TWireKind::Time:
    case TWireKind::DateTime2:
    case TWireKind::DateTimeOffset: {
      if (isNull) {
        out.U8(0);
        return true;
      }
      const std::string_view s = ValueText(v);
      TDateTimeParts d;
      if (!ParseDateTime(s.data(), s.size(), d)) return ConversionFailed(e, s, t);
      if (c.Kind == TWireKind::DateTimeN) {
        // Datetime counts days from 1900-01-01, so earlier dates give negative days.
        int64_t days = DaysFromYearOne(d.Year, d.Month, d.Day) - DaysFromYearOne(1900, 1, 1);
        const int64_t seconds = (d.Hour * 60LL + d.Minute) * 60 + d.Second;
        if (c.ByteLength == 8) {
          // 1/300 second ticks, rounded as SQL Server rounds (.xx0/.xx3/.xx7).
          int64_t ticks = seconds * 300 + (d.Fraction100ns * 3 + 50000) / 100000;
          // Example: a fraction of .5 s gives (15000000 + 50000) / 100000 = 150 ticks; a total
          // reaching a full day's 25920000 ticks rolls into the next day.
          if (ticks >= 300LL * 86400) {
            ticks -= 300LL * 86400;
            ++days;
          }
          if (days < -53690 || days > 2958463) return Overflow(e, t, s);
          out.U8(8);
          out.U32(static_cast<uint32_t>(static_cast<int32_t>(days)));
          out.U32(static_cast<uint32_t>(ticks));
        } else {
          // Smalldatetime keeps whole minutes, rounding up from 30 seconds, so 23:59:30 rolls into
          // the next day.
          int64_t minutes = d.Hour * 60LL + d.Minute + (d.Second >= 30 ? 1 : 0);
          if (minutes >= 1440) {
            minutes -= 1440;
            ++days;
          }
          // Days are stored as an unsigned 16-bit count.
          if (days < 0 || days > 65535) return Overflow(e, t, s);
          out.U8(4);
          out.U16(static_cast<uint16_t>(days));
          out.U16(static_cast<uint16_t>(minutes));
        }
        return true;
      }
      // The newer date and time types count days from year one.
      int64_t days = DaysFromYearOne(d.Year, d.Month, d.Day);
      int64_t ticks = TimeTicks(d);
      if (c.Kind == TWireKind::DateTimeOffset) {
        // The wire carries UTC plus the offset.
        ticks -= static_cast<int64_t>(d.OffsetMinutes) * 60 * 10000000LL;
        // Subtracting the offset may cross midnight: 00:30 at +01:00 becomes 23:30 on the previous
        // day.
        while (ticks < 0) {
          ticks += 864000000000LL;
          --days;
        }
        while (ticks >= 864000000000LL) {
          ticks -= 864000000000LL;
          ++days;
        }
      }
      int64_t scaled = ScaledTime(ticks, t.Scale);
      int64_t perDay = 86400;
      for (int i = 0; i < t.Scale; ++i) perDay *= 10;
      // Example: at scale 0, 23:59:59.6 rounds to 86400, which equals perDay.
      if (scaled >= perDay) {
        // Rounding reached midnight.
        if (c.Kind == TWireKind::Time) {
          // A time-only value has no day to carry into, so it is clamped to the last unit.
          scaled = perDay - 1;
        } else {
          scaled -= perDay;
          ++days;
        }
      }
      const int tb = TimeBytes(t.Scale);
      // Example: datetime2(7) gives 5 + 3 = 8 bytes, and datetimeoffset(7) gives 10 bytes, the
      // last two holding the offset.
      out.U8(static_cast<uint8_t>(c.Kind == TWireKind::Date ? 3
                                  : c.Kind == TWireKind::Time ? tb
                                  : c.Kind == TWireKind::DateTime2 ? tb + 3
                                                                   : tb + 5));
      if (c.Kind != TWireKind::Date) out.UInt(static_cast<uint64_t>(scaled), tb);
      if (c.Kind != TWireKind::Time) {
        // The date is range-checked after the time bytes are written, which can leave a partial
        // value for the caller to truncate.
        if (days < 0 || days > 3652058) return Overflow(e, t, s);
        out.UInt(static_cast<uint64_t>(days), 3);
      }
      // The offset goes last as signed 16-bit minutes.
      if (c.Kind == TWireKind::DateTimeOffset) out.U16(static_cast<uint16_t>(static_cast<int16_t>(d.OffsetMinutes)));
      return true;
    }
  }
  // Kinds not handled above append nothing and report success.
  return true;
}

}  // namespace rowspill::sampleserver
