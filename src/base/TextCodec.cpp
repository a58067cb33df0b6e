/*
 * Converts text between UTF-8 and an iconv code page, and between UTF-8 and UTF-16 in either byte
 * order; the UTF-16 paths are written by hand with DecodeUtf8, PutUnit and PutUtf8. Each code page
 * call opens its own descriptor through Iconv, and Convert streams the text through an 8 KiB
 * buffer, writing "?" for each rejected character. DecodeTextFile chooses a path from the byte
 * order mark or from a UTF-8 check.
 */
#include "base/TextCodec.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

#include "base/Errors.h"
#include "base/StrUtils.h"

namespace rowspill {

namespace {

// Owns one iconv descriptor, which it closes in its destructor, so the descriptor is released even
// when a conversion throws.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    // The error names whichever side of the conversion is not UTF-8.
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw EConvertError(std::string("Unsupported code page: ") + (std::string(to) == "UTF-8" ? from : to));
  }
  ~Iconv() { iconv_close(cd_); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

void Convert(iconv_t cd, std::string_view in, std::string& out, bool inputIsUtf8) {
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  char buf[8192];
  while (left > 0) {
    char* dst = buf;
    size_t room = sizeof buf;
    size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buf, static_cast<size_t>(dst - buf));
    if (r != static_cast<size_t>(-1)) break;
    // E2BIG only means the buffer is full; its bytes are already appended, so the loop refills the
    // buffer and carries on from src.
    if (errno == E2BIG) continue;
    // Unmappable or ill-formed input: one "?" for the offending character.
    out += '?';
    // iconv leaves src at the rejected input. For UTF-8 input, the whole sequence announced by the
    // lead byte is skipped, up to what is left, so one bad character gives one "?".
    size_t skip = inputIsUtf8 ? Utf8SeqLen(static_cast<unsigned char>(*src)) : 1;
    if (skip > left) skip = left;
    src += skip;
    left -= skip;
    // Resets the descriptor's shift state before conversion resumes after the skipped input.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
}

void PutUnit(uint16_t u, bool be, std::string& out) {
  if (be) {
    out += static_cast<char>(u >> 8);
    out += static_cast<char>(u & 0xFF);
  } else {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
}

void PutUtf8(uint32_t cp, std::string& out) {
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

void Utf8ToCodePage(std::string_view utf8, const std::string& codePage, std::string& out) {
  Iconv cd(codePage.c_str(), "UTF-8");
  Convert(cd.get(), utf8, out, true);
}

std::string Utf8ToCodePage(std::string_view utf8, const std::string& codePage) {
  std::string out;
  Utf8ToCodePage(utf8, codePage, out);
  return out;
}

std::string CodePageToUtf8(std::string_view bytes, const std::string& codePage) {
  Iconv cd("UTF-8", codePage.c_str());
  std::string out;
  Convert(cd.get(), bytes, out, false);
  return out;
}

void Utf8ToUtf16(std::string_view s, bool bigEndian, std::string& out) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
  size_t i = 0, n = s.size();
  while (i < n) {
    uint32_t cp;
    size_t len;
    if (!DecodeUtf8(bytes, n, i, cp, len)) {
      PutUnit(0xFFFD, bigEndian, out);
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      // A code point above U+FFFF becomes a surrogate pair: U+1F600 minus 0x10000 is 0xF600, which
      // gives D83D and then DE00.
      cp -= 0x10000;
      PutUnit(static_cast<uint16_t>(0xD800 + (cp >> 10)), bigEndian, out);
      PutUnit(static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)), bigEndian, out);
    } else {
      PutUnit(static_cast<uint16_t>(cp), bigEndian, out);
    }
    i += len;
  }
}

std::string Utf16ToUtf8(std::string_view b, bool bigEndian) {
  std::string out;
  out.reserve(b.size());
  auto unit = [&](size_t i) -> uint16_t {
    unsigned char a = static_cast<unsigned char>(b[i]), c = static_cast<unsigned char>(b[i + 1]);
    return bigEndian ? static_cast<uint16_t>((a << 8) | c) : static_cast<uint16_t>((c << 8) | a);
  };
  size_t i = 0;
  // Reads whole two-byte units only, so an odd final byte is dropped.
  while (i + 1 < b.size()) {
    uint16_t u = unit(i);
    i += 2;
    // A high surrogate takes the next unit only when that unit is a low surrogate; otherwise the
    // high surrogate becomes U+FFFD below and the next unit is read on its own.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < b.size()) {
      uint16_t l = unit(i);
      if (l >= 0xDC00 && l <= 0xDFFF) {
        i += 2;
        PutUtf8(0x10000 + ((u - 0xD800u) << 10) + (l - 0xDC00u), out);
        continue;
      }
    }
    if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
    PutUtf8(u, out);
  }
  return out;
}

std::string DecodeTextFile(std::string_view bytes, const std::string& codePage, std::string* kind) {
  auto set = [&](const char* k) {
    if (kind) *kind = k;
  };
  // Byte order marks are tested before the UTF-8 check, and they are removed from the returned
  // text.
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    set("UTF-16LE");
    return Utf16ToUtf8(bytes.substr(2), false);
  }
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
      static_cast<unsigned char>(bytes[1]) == 0xFF) {
    set("UTF-16BE");
    return Utf16ToUtf8(bytes.substr(2), true);
  }
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    set("UTF-8 + BOM");
    return std::string(bytes.substr(3));
  }
  // Plain ASCII and empty input pass this check, so they are reported as "UTF-8" and never go
  // through the code page.
  if (IsValidUtf8(bytes)) {
    set("UTF-8");
    return std::string(bytes);
  }
  set("ANSI");
  return CodePageToUtf8(bytes, codePage);
}

}  // namespace rowspill

namespace rowspill {
namespace {
std::string& CodePageSetting() {
  // A function-local static is created on its first call, so the default exists before any other
  // code reads it.
  static std::string cp = "WINDOWS-1252";
  return cp;
}
}  // namespace
const std::string& SystemCodePage() { return CodePageSetting(); }
void SetSystemCodePage(const std::string& codePage) { CodePageSetting() = codePage; }
}  // namespace rowspill
