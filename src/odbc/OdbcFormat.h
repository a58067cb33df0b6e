// The layer's "text of the field" for numbers, dates, GUIDs and bytes: one
// fixed, locale-independent, lossless form per kind. Each function writes
// into a caller's buffer and returns the length; nothing allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rowspill::odbc {

// Large enough for every form below except hex and decimal text.
inline constexpr size_t kFormatBufferSize = 64;

size_t FormatInt64(char* out, int64_t v);
// Shortest text that reads back to the same value ("0.1", "1e+20", "-0").
size_t FormatDouble(char* out, double v);
size_t FormatFloat(char* out, float v);
// yyyy-mm-dd
size_t FormatDate(char* out, int year, int month, int day);
// yyyy-mm-dd hh:nn:ss, plus "." and the fraction without trailing zeros when
// the fraction (in nanoseconds) is not zero.
size_t FormatDateTime(char* out, int year, int month, int day, int hour, int minute, int second,
                      uint32_t fractionNs);
// A GUID from its ODBC structure fields: upper-case 8-4-4-4-12, no braces.
size_t FormatGuid(char* out, uint32_t data1, uint16_t data2, uint16_t data3, const uint8_t data4[8]);
// Two upper-case hex digits per byte. REQUIRES: out holds 2 * bytes.size().
size_t FormatHex(char* out, std::string_view bytes);

// Driver text of a decimal/numeric/money value brought to exactly `scale`
// fraction digits, with a "0" before a bare "." ("-.5" -> "-0.50").
// REQUIRES: out holds text.size() + scale + 3.
size_t NormalizeDecimal(char* out, std::string_view text, int scale);
// Driver text of time, datetime2 or datetimeoffset values
// ("03:04:05.1230000", "2020-01-02 03:04:05.0000000 +01:00") brought to the
// fixed forms: fraction only when not zero, without trailing zeros; the
// offset as " +hh:nn". Unrecognised text is copied unchanged.
// REQUIRES: out holds text.size() + 1.
size_t NormalizeTemporalText(char* out, std::string_view text);

// UTF-8 text of UTF-16LE bytes as the driver hands out wide columns (an odd
// last byte is ignored). A surrogate without its partner becomes "?", as
// the driver's own conversion to UTF-8 makes it; NUL characters are kept.
// REQUIRES: out holds bytes.size() / 2 * 3.
size_t Utf16LeToUtf8(char* out, std::string_view bytes);

}  // namespace rowspill::odbc
