#include "writers/formats/json/JsonText.h"

#include <cstdint>

#include "base/TextCodec.h"

namespace rowspill {

namespace {

const char kHex[] = "0123456789abcdef";

void AppendUnit(std::string& out, uint32_t unit) {
  char buf[6] = {'\\', 'u', kHex[(unit >> 12) & 0xF], kHex[(unit >> 8) & 0xF], kHex[(unit >> 4) & 0xF],
                 kHex[unit & 0xF]};
  out.append(buf, 6);
}

void AppendEscapedChar(std::string& out, uint32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    AppendUnit(out, 0xD800 + (cp >> 10));
    AppendUnit(out, 0xDC00 + (cp & 0x3FF));
  } else {
    AppendUnit(out, cp);
  }
}

// Bytes a JSON string can hold as they are: printable ASCII but '"', '\'.
struct TPlainTable {
  bool Plain[256];
  // Plain() zeroes the table, so every byte below 0x20 and every byte from 0x80 up stays false and
  // takes the slow path; the constexpr constructor builds the table at compile time.
  constexpr TPlainTable() : Plain() {
    for (int b = 0x20; b < 0x80; ++b) Plain[b] = b != '"' && b != '\\';
  }
};
constexpr TPlainTable kPlain;

// A surrogate encoded on its own: ED A0..BF 80..BF.
bool LoneSurrogateAt(const unsigned char* s, size_t n, size_t i, uint32_t& unit) {
  // Called only after DecodeUtf8 rejected the bytes at i. For example, ED A0 80 gives 0xD000 |
  // (0x20 << 6) | 0, which is 0xD800.
  if (i + 3 > n) return false;
  if (s[i] != 0xED || (s[i + 1] & 0xE0) != 0xA0 || (s[i + 2] & 0xC0) != 0x80) return false;
  unit = 0xD000u | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
  return true;
}

// A recursive-descent parser over raw bytes with one cursor i_ that only moves forward; Run
// succeeds only when one value is followed by nothing but whitespace.
class TValidator {
 public:
  explicit TValidator(std::string_view t) : s_(reinterpret_cast<const unsigned char*>(t.data())), n_(t.size()) {}
  bool Run() {
    Skip();
    if (!Value(0)) return false;
    Skip();
    return i_ == n_;
  }

 private:
  void Skip() {
    while (i_ < n_ && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }
  bool Literal(std::string_view word) {
    // Comparing the remaining length first keeps the comparison within the text; i_ never passes
    // n_, so the subtraction cannot wrap.
    if (n_ - i_ < word.size() || std::string_view(reinterpret_cast<const char*>(s_ + i_), word.size()) != word)
      return false;
    i_ += word.size();
    return true;
  }
  bool Digits() {
    size_t start = i_;
    while (i_ < n_ && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    return i_ > start;
  }
  bool Number() {
    // A leading '0' stands alone, so for "01" this accepts only the "0"; the caller then meets a
    // stray '1' and fails.
    if (i_ < n_ && s_[i_] == '-') ++i_;
    if (i_ < n_ && s_[i_] == '0')
      ++i_;
    else if (i_ >= n_ || s_[i_] < '1' || s_[i_] > '9' || !Digits())
      return false;
    if (i_ < n_ && s_[i_] == '.') {
      ++i_;
      if (!Digits()) return false;
    }
    if (i_ < n_ && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (i_ < n_ && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (!Digits()) return false;
    }
    return true;
  }
  bool String() {
    ++i_;  // the opening quote
    while (i_ < n_) {
      unsigned char c = s_[i_];
      if (c == '"') {
        ++i_;
        return true;
      }
      // Raw control bytes, including CR and LF, are never allowed inside a string; AppendJsonRaw
      // relies on this.
      if (c < 0x20) return false;
      if (c == '\\') {
        if (++i_ >= n_) return false;
        c = s_[i_++];
        // Only checks for four hex digits; it does not check how surrogate escapes pair up.
        if (c == 'u') {
          for (int k = 0; k < 4; ++k, ++i_) {
            if (i_ >= n_) return false;
            unsigned char h = s_[i_];
            if (!((h >= '0' && h <= '9') || (h >= 'a' && h <= 'f') || (h >= 'A' && h <= 'F'))) return false;
          }
        } else if (std::string_view("\"\\/bfnrt").find(static_cast<char>(c)) == std::string_view::npos) {
          return false;
        }
        continue;
      }
      if (c >= 0x80) {
        uint32_t cp;
        size_t len;
        if (!DecodeUtf8(s_, n_, i_, cp, len)) return false;
        i_ += len;
        continue;
      }
      ++i_;
    }
    // Reaching the end of the text before a closing quote rejects the string.
    return false;
  }
  // The members of an object (close '}') or the elements of an array (close
  // ']'), the opening bracket at i_.
  bool Members(int depth, char close) {
    ++i_;
    Skip();
    // Handles "{}" and "[]" before the loop, which requires a member or element.
    if (i_ < n_ && s_[i_] == close) return ++i_, true;
    for (;;) {
      if (close == '}') {
        if (i_ >= n_ || s_[i_] != '"' || !String()) return false;
        Skip();
        if (i_ >= n_ || s_[i_] != ':') return false;
        ++i_;
        Skip();
      }
      if (!Value(depth + 1)) return false;
      Skip();
      // After a comma the loop demands another member or element, so a trailing comma before the
      // closing bracket fails.
      if (i_ < n_ && s_[i_] == ',') {
        ++i_;
        Skip();
        continue;
      }
      if (i_ < n_ && s_[i_] == close) return ++i_, true;
      return false;
    }
  }
  bool Value(int depth) {
    // Each nesting level adds one to depth, which caps recursion at 512 levels below the top
    // value.
    if (i_ >= n_ || depth > 512) return false;
    switch (s_[i_]) {
      case '{': return Members(depth, '}');
      case '[': return Members(depth, ']');
      case '"': return String();
      case 't': return Literal("true");
      case 'f': return Literal("false");
      case 'n': return Literal("null");
      // Any other byte goes to Number, which rejects anything that does not start with '-' or a
      // digit.
      default: return Number();
    }
  }

  const unsigned char* s_;
  size_t n_;
  size_t i_ = 0;
};

}  // namespace

void AppendJsonStringContent(std::string& out, std::string_view value, TCharCoverage& coverage) {
  const auto* s = reinterpret_cast<const unsigned char*>(value.data());
  const size_t n = value.size();
  size_t i = 0;
  while (i < n) {
    size_t j = i;
    while (j < n && kPlain.Plain[s[j]]) ++j;
    out.append(value.data() + i, j - i);
    if (j == n) break;
    const unsigned char c = s[j];
    // Moves past one byte here, so an ill-formed byte that gets the U+FFFD replacement resumes at
    // the next byte.
    i = j + 1;
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: AppendUnit(out, c); break;
      }
      continue;
    }
    uint32_t cp;
    size_t len;
    if (DecodeUtf8(s, n, j, cp, len)) {
      i = j + len;
      if (coverage.Has(cp))
        out.append(value.data() + j, len);
      else
        AppendEscapedChar(out, cp);
      continue;
    }
    uint32_t unit;
    // Such a surrogate is kept as an escape of its own value rather than replaced.
    if (LoneSurrogateAt(s, n, j, unit)) {
      AppendUnit(out, unit);
      i = j + 3;
    } else if (coverage.Has(0xFFFD)) {
      // U+FFFD goes out as raw UTF-8 bytes when the encoding carries it.
      out += "\xEF\xBF\xBD";
    } else {
      AppendUnit(out, 0xFFFD);
    }
  }
}

bool IsJsonText(std::string_view text) { return TValidator(text).Run(); }

void AppendJsonRaw(std::string& out, std::string_view json, bool compact, TCharCoverage& coverage) {
  // With no flattening and an encoding that carries every character, the validated text needs no
  // change.
  if (!compact && coverage.All()) {
    out.append(json);
    return;
  }
  const auto* s = reinterpret_cast<const unsigned char*>(json.data());
  const size_t n = json.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      // Turning CR and LF into blanks is valid because a validated text can hold them only between
      // tokens.
      out += (compact && (c == '\r' || c == '\n')) ? ' ' : static_cast<char>(c);
      ++i;
      continue;
    }
    uint32_t cp;
    size_t len;
    if (!DecodeUtf8(s, n, i, cp, len)) {
      // Not reached for validated text; kept safe all the same.
      AppendUnit(out, 0xFFFD);
      ++i;
      continue;
    }
    // An escape produced here always lands inside a string, since non-ASCII bytes cannot appear
    // elsewhere in a validated text.
    if (coverage.Has(cp))
      out.append(json.data() + i, len);
    else
      AppendEscapedChar(out, cp);
    i += len;
  }
}

bool AppendJsonNumber(std::string& out, std::string_view v, char decimalSeparator) {
  size_t b = 0, e = v.size();
  while (b < e && (v[b] == ' ' || v[b] == '\t')) ++b;
  while (e > b && (v[e - 1] == ' ' || v[e - 1] == '\t')) --e;
  v = v.substr(b, e - b);
  if (v.empty()) return false;
  // Text that is already a JSON number is copied unchanged; the first-byte test keeps true, null,
  // strings and containers out.
  if (IsJsonText(v) && (v[0] == '-' || (v[0] >= '0' && v[0] <= '9'))) {
    out.append(v);
    return true;
  }
  // The plain forms a person or a locale writes; rebuilt into the JSON form.
  const size_t start = out.size();
  size_t i = 0;
  if (v[0] == '+' || v[0] == '-') {
    if (v[0] == '-') out += '-';
    ++i;
  }
  size_t intStart = i;
  while (i < v.size() && v[i] == '0') ++i;
  size_t digitsStart = i;
  while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i;
  if (i > digitsStart)
    out.append(v.substr(digitsStart, i - digitsStart));
  else
    out += '0';
  bool any = i > intStart;
  // For example, " +007,5 " with ',' as the separator is trimmed, loses its '+' and zeros, and
  // becomes "7.5"; ".5" becomes "0.5".
  if (i < v.size() && (v[i] == '.' || v[i] == decimalSeparator)) {
    // The point is consumed even with no digits after it, so "5." becomes "5".
    ++i;
    size_t f = i;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i;
    if (i > f) {
      out += '.';
      out.append(v.substr(f, i - f));
      any = true;
    }
  }
  // An exponent counts only after some mantissa digit; for example "+1E+05" becomes "1e+05", while
  // an exponent with no digits fails.
  if (any && i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
    out += 'e';
    ++i;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) out += v[i++];
    size_t x = i;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i;
    if (i == x) any = false;
    out.append(v.substr(x, i - x));
  }
  // Any leftover character, or no digits at all, rolls back to the remembered length and reports
  // false.
  if (!any || i != v.size()) {
    out.resize(start);
    return false;
  }
  return true;
}

int JsonBooleanOf(std::string_view v) {
  size_t b = 0, e = v.size();
  while (b < e && (v[b] == ' ' || v[b] == '\t')) ++b;
  while (e > b && (v[e - 1] == ' ' || v[e - 1] == '\t')) --e;
  v = v.substr(b, e - b);
  // The longest accepted word, "false", has five bytes, so longer text cannot match.
  if (v.size() > 5) return -1;
  char lower[6] = {};
  // Lowercases ASCII letters only; the zero-filled buffer holds the result and other bytes are
  // copied unchanged.
  for (size_t k = 0; k < v.size(); ++k) lower[k] = static_cast<char>((v[k] >= 'A' && v[k] <= 'Z') ? v[k] + 32 : v[k]);
  std::string_view t(lower, v.size());
  if (t == "true" || t == "yes" || t == "y" || t == "1" || t == "\xE6\x98\xAF") return 1;
  if (t == "false" || t == "no" || t == "n" || t == "0" || t == "\xE5\x90\xA6") return 0;
  return -1;
}

}  // namespace rowspill
