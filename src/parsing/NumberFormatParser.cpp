/*
 * Sorts a number text into a TNumberFormat and rewrites it as a plain number string for the
 * configured decimalSeparator_. DetectNumberFormat tries its cases in a fixed order: trailing
 * minus or decimal comma, boolean word, upper-case hex, a $ prefix, then the NumberInt and
 * NumberLong wrappers. Anything else is nfNormal. NormalizeNumber undoes the detected format, and
 * NormalizeNumberLiteral checks the result with IsNumberText and re-renders it through
 * FormatFloatGeneral. Conversion failures throw EConvertTextError, quoting at most 100 characters
 * of the input.
 */
#include "parsing/NumberFormatParser.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "base/Errors.h"
#include "parsing/TextUtil.h"

namespace rowspill {

namespace {

bool IsBooleanWord(std::string_view lower) {
  // Expects text that is already lower-cased. Every word here is at most five bytes long, which
  // matches the limit DetectNumberFormat checks before calling.
  return lower == "true" || lower == "false" || lower == "y" || lower == "n" || lower == "yes" || lower == "no" ||
         lower == "\xE6\x98\xAF" /* 是 */ || lower == "\xE5\x90\xA6" /* 否 */;
}

// The true words, and the numbers that stand for true ("1", and "-1" as
// some systems write it), so that a "1" in a column of yes/no words does not
// turn into "0".
bool IsTrueWord(std::string_view lower) {
  return lower == "true" || lower == "y" || lower == "yes" || lower == "\xE6\x98\xAF" || lower == "1" ||
         lower == "-1";
}

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// digits [E [sign] digits]: the shape of a number with an exponent.
bool IsExponentShaped(std::string_view s) {
  // Accepts "1E5" or "2.5e-3": the mantissa holds only digits and points and is never empty, and
  // the exponent needs at least one digit after an optional sign.
  s = text::Trim(s);
  std::size_t e = s.find_first_of("eE");
  if (e == std::string_view::npos || e == 0) return false;
  std::string_view mantissa = s.substr(0, e);
  std::string_view exponent = s.substr(e + 1);
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) exponent.remove_prefix(1);
  if (exponent.empty()) return false;
  for (char c : mantissa) {
    if (!text::IsDigit(c) && c != '.') return false;
  }
  return text::IsDigits(exponent, 1, exponent.size());
}

std::string Unquote(std::string_view s, char quote) {
  // Only strips quotes when both ends carry them, and doubled quotes inside collapse, so 'it''s'
  // becomes it's. A text shorter than two characters is returned unchanged.
  if (s.size() < 2 || s.front() != quote || s.back() != quote) return std::string(s);
  std::string r(s.substr(1, s.size() - 2));
  const char doubled[3] = {quote, quote, 0};
  const char single[2] = {quote, 0};
  text::ReplaceAll(r, doubled, single);
  return r;
}

std::string ShortenForMessage(std::string_view value) {
  constexpr std::size_t kMax = 100;
  if (value.size() <= kMax) return std::string(value);
  return std::string(value.substr(0, kMax)) + "...";
}

// Significant digits of a plain number text (leading zeros not counted).
std::size_t SignificantDigits(std::string_view s) {
  // Sign and point are skipped and counting stops at an exponent, so "0.00123" has 3 significant
  // digits and "1.5e300" has 2.
  std::size_t count = 0;
  bool leading = true;
  for (char c : s) {
    if (c == 'e' || c == 'E') break;
    if (!text::IsDigit(c)) continue;
    if (leading && c == '0') continue;
    leading = false;
    ++count;
  }
  return count;
}

}  // namespace

std::string_view NumberFormatName(TNumberFormat format) {
  switch (format) {
    case nfUndefined: return "nfUndefined";
    case nfNethedland: return "nfNethedland";
    case nfBoolean: return "nfBoolean";
    case nfHex: return "nfHex";
    case nfDollar: return "nfDollar";
    case nfNumberInt: return "nfNumberInt";
    case nfNumberLong: return "nfNumberLong";
    case nfNormal: return "nfNormal";
  }
  return "nfUndefined";
}

TNumberFormat TNumberFormatParser::DetectNumberFormat(std::string_view text) const {
  // Decimal comma.
  if (!text.empty() && text.back() == '-') return nfNethedland;
  std::size_t comma = text.find(',');
  if (comma != std::string_view::npos) {
    std::string_view before = text.substr(0, comma);
    std::string_view after = text.substr(comma + 1);
    // A point after the comma means the comma separates thousands (1,234.5).
    bool pointAfter = after.find('.') != std::string_view::npos;
    // Any number of digits other than three after a single comma, with no point, means a decimal
    // comma: "12,5" matches, while "1,234" and "1,2,3" do not.
    if (!after.empty() && after.size() != 3 && after.find(',') == std::string_view::npos && !pointAfter) {
      return nfNethedland;
    }
    // With exactly three digits after the comma, the comma is decimal only after a lone "0"
    // ("0,125") or when the separator is a comma. Otherwise "1,234" falls through to nfNormal as
    // thousands.
    if (after.size() == 3 && !pointAfter && (before == "0" || decimalSeparator_ == ',')) return nfNethedland;
  }
  std::string_view trimmed = text::Trim(text);
  if (trimmed.size() <= 5) {
    char lower[8];
    // The buffer holds the at most five trimmed characters.
    for (std::size_t i = 0; i < trimmed.size(); ++i) lower[i] = text::ToLower(trimmed[i]);
    if (IsBooleanWord(std::string_view(lower, trimmed.size()))) return nfBoolean;
  }
  if (!text.empty()) {
    bool allHex = true;
    bool letter = false;
    // Scans the untrimmed text. Only upper-case A-F and digits qualify and at least one letter is
    // required, so "FF" is hex but "ff", "123" and " FF" are not.
    for (char c : text) {
      if (c >= 'A' && c <= 'F') {
        letter = true;
      } else if (!text::IsDigit(c)) {
        allHex = false;
        break;
      }
    }
    if (allHex && letter) return nfHex;
  }
  if (StartsWith(trimmed, "$")) return nfDollar;
  if (StartsWith(trimmed, "NumberInt")) return nfNumberInt;
  if (StartsWith(trimmed, "NumberLong")) return nfNumberLong;
  return nfNormal;
}

TNumberFormat TNumberFormatParser::DetectNumberFormat(std::string_view text, TFieldType fieldType) const {
  TNumberFormat format = DetectNumberFormat(text);
  // When IsNumericFieldType accepts the field, "1E5" is read as a number with an exponent rather
  // than hex 0x1E5.
  if (format == nfHex && IsNumericFieldType(fieldType) && IsExponentShaped(text)) return nfNormal;
  return format;
}

std::string TNumberFormatParser::NormalizeNumber(std::string_view text, TNumberFormat format) const {
  std::string r;
  switch (format) {
    case nfNethedland:
      // With a comma separator the text already uses the local decimal mark, so it is kept
      // unchanged.
      if (decimalSeparator_ == ',') {
        r.assign(text);
        break;
      }
      // "1.234,5-" becomes "-1.234,5", then "-1234,5" once points are removed, then "-1234.5".
      if (!text.empty() && text.back() == '-') {
        r = "-";
        r.append(text.substr(0, text.find('-')));
      } else {
        r.assign(text);
      }
      text::ReplaceAll(r, ".", "");
      for (char& c : r) {
        if (c == ',') c = '.';
      }
      break;
    case nfBoolean: {
      r = text::LowerCase(text::Trim(text));
      r = IsTrueWord(r) ? "1" : "0";
      break;
    }
    case nfHex: {
      std::string_view t = text::Trim(text);
      uint64_t value = 0;
      // from_chars accepts either letter case. Empty text, trailing non-hex characters and values
      // beyond 64 bits all throw.
      auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value, 16);
      if (t.empty() || ec != std::errc() || ptr != t.data() + t.size()) {
        throw EConvertTextError("'" + ShortenForMessage(text) + "' is not a valid integer value");
      }
      // Sixteen hex digits wrap into the signed range, as a 64-bit integer does.
      r = FormatFloatGeneral(static_cast<double>(static_cast<int64_t>(value)));
      break;
    }
    case nfDollar: {
      std::size_t pos = text.find('$');
      // Keeps everything after the first '$'.
      r.assign(pos == std::string_view::npos ? text : text.substr(pos + 1));
      break;
    }
    case nfNumberInt:
    case nfNumberLong: {
      std::string_view prefix = format == nfNumberInt ? "NumberInt(" : "NumberLong(";
      // If the opening parenthesis is missing, the whole text is kept. A trailing ')' is removed
      // after right-trimming, so "NumberLong(42) " gives "42".
      std::size_t pos = text.find(prefix);
      std::string_view rest = pos == std::string_view::npos ? text : text.substr(pos + prefix.size());
      rest = text::TrimRight(rest);
      if (!rest.empty() && rest.back() == ')') rest.remove_suffix(1);
      r.assign(rest);
      break;
    }
    case nfNormal:
    case nfUndefined:
      r.assign(text);
      // With a comma separator, points become commas. Otherwise commas are treated as thousands
      // marks and dropped, so "1,234.5" becomes "1234.5".
      if (decimalSeparator_ == ',') {
        for (char& c : r) {
          if (c == '.') c = ',';
        }
      } else {
        text::ReplaceAll(r, ",", "");
      }
      break;
  }
  // A separator other than comma, space or point replaces every point in the result, whatever the
  // format was.
  if (decimalSeparator_ != ',' && decimalSeparator_ != ' ' && decimalSeparator_ != '.') {
    for (char& c : r) {
      if (c == '.') c = decimalSeparator_;
    }
  }
  // One layer of single quotes, then one of double quotes, is removed before the final trim.
  r = Unquote(r, '\'');
  r = Unquote(r, '"');
  return std::string(text::Trim(r));
}

std::string TNumberFormatParser::NormalizeNumberLiteral(std::string_view text, TNumberFormat format) const {
  std::string r = NormalizeNumber(text, format);
  // Maps the local separator back to a point so that from_chars and IsNumberText can read the
  // text.
  if (decimalSeparator_ != '.') {
    for (char& c : r) {
      if (c == decimalSeparator_) c = '.';
    }
  }
  if (!IsNumberText(r) || r.empty() || text::Trim(r).size() != r.size()) {
    throw EConvertTextError("'" + ShortenForMessage(text) + "' is not a valid floating point value");
  }
  // More than 15 significant digits are returned as text without a double round trip, keeping
  // digits a double would lose. Only a leading '+' is removed.
  if (SignificantDigits(r) > 15) {
    if (r.front() == '+') r.erase(0, 1);
    return r;
  }
  double value = 0;
  // from_chars rejects a leading '+', so it is stepped over.
  const char* begin = r.data() + (r.front() == '+' ? 1 : 0);
  auto [ptr, ec] = std::from_chars(begin, r.data() + r.size(), value);
  if (ec != std::errc() || ptr != r.data() + r.size() || !std::isfinite(value)) {
    throw EConvertTextError("'" + ShortenForMessage(text) + "' is not a valid floating point value");
  }
  return FormatFloatGeneral(value);
}

// Accepts an optional sign, digits with at most one point (".5" and "5." pass, "." does not), and
// an optional exponent with at least one digit. Surrounding whitespace is ignored.
bool IsNumberText(std::string_view text) {
  std::string_view s = text::Trim(text);
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && text::IsDigit(s[i])) {
    ++i;
    ++digits;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && text::IsDigit(s[i])) {
      ++i;
      ++digits;
    }
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < s.size() && text::IsDigit(s[i])) {
      ++i;
      ++expDigits;
    }
    if (expDigits == 0) return false;
  }
  return i == s.size();
}

std::string FormatFloatGeneral(double value, int precision) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0) return "0";
  // Round to 'precision' significant digits first, in scientific form.
  char buf[64];
  // Rounding happens here, in scientific form, to 'precision' significant digits. For 1234.5 at
  // precision 15 this gives "1.23450000000000e+03".
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, precision - 1);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  std::size_t e = sci.find('e');
  int exponent = 0;
  // Steps over '+' because integer from_chars does not accept it.
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
  bool negative = sci[0] == '-';
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (text::IsDigit(c)) digits.push_back(c);
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = negative ? "-" : "";
  // Exponents of at least precision, or below -5, use E notation: 1e-6 gives "1E-6", while 0.00001
  // (exponent -5) stays fixed as "0.00001".
  if (exponent >= precision || exponent < -5) {
    out.push_back(digits[0]);
    if (digits.size() > 1) {
      out.push_back('.');
      out.append(digits, 1, std::string::npos);
    }
    out.push_back('E');
    out.append(std::to_string(exponent));
    return out;
  }
  if (exponent < 0) {
    out.append("0.");
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out.append(digits);
    return out;
  }
  std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
  // Digits that do not reach the point are padded with zeros: 1500 has digits "15" and exponent 3,
  // which gives "1500".
  if (digits.size() <= intDigits) {
    out.append(digits);
    out.append(intDigits - digits.size(), '0');
  } else {
    out.append(digits, 0, intDigits);
    out.push_back('.');
    out.append(digits, intDigits, std::string::npos);
  }
  return out;
}

}  // namespace rowspill
