/*
 * Decides which characters an ANSI output can hold by converting each one from UTF-8 through an
 * iconv descriptor opened in Setup, which must run before Has is asked. PutUtf8 builds the UTF-8
 * input for each probe, and Close releases the descriptor both on a new Setup and on destruction.
 */
#include "writers/CharCoverage.h"

#include <cstring>

#include "base/Errors.h"
#include "base/StrUtils.h"

namespace rowspill {

namespace {

// The value iconv_open returns on failure; cd_ also holds it whenever no descriptor is open.
const iconv_t NoIconv = reinterpret_cast<iconv_t>(-1);

}  // namespace

size_t PutUtf8(uint32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    // Two bytes for U+0080..U+07FF: U+00E9 gives 0xC3 0xA9.
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  // Four bytes for U+10000 and above, which is why Probe's input buffer holds four.
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

TCharCoverage::~TCharCoverage() { Close(); }

void TCharCoverage::Close() {
  if (cd_ != NoIconv) iconv_close(cd_);
  cd_ = NoIconv;
}

void TCharCoverage::Setup(TTextEncoding encoding, const std::string& codePage, bool latin1Declared) {
  Close();
  all_ = encoding != TTextEncoding::Ansi;
  latin1_ = !all_ && latin1Declared;
  // Unicode files and the declared Latin-1 case are answered in Has itself, so no converter or
  // cache is made for them.
  if (all_ || latin1_) return;
  cd_ = iconv_open(codePage.c_str(), "UTF-8");
  if (cd_ == NoIconv) throw EConvertError("Unsupported code page: " + codePage);
  // One zeroed slot per BMP code point, so every answer starts as unknown.
  cache_ = std::make_unique<uint8_t[]>(0x10000);
}

bool TCharCoverage::Probe(uint32_t cp) {
  char in[4];
  char out[16];
  char* src = in;
  size_t left = PutUtf8(cp, in);
  char* dst = out;
  size_t room = sizeof out;
  // Resets the descriptor's shift state so that an earlier probe cannot affect this one.
  iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  size_t r = iconv(cd_, &src, &left, &dst, &room);
  // Some converters replace what they cannot map instead of failing; a
  // character only counts as carried when it comes back unchanged.
  if (r != 0 || left != 0) return false;
  return true;
}

bool IsWindows1252(const std::string& codePage) {
  std::string u = UpperCase(codePage);
  return u == "WINDOWS-1252" || u == "CP1252" || u == "MS-ANSI";
}

std::string CodePageCharsetName(const std::string& codePage, bool forXml) {
  if (IsWindows1252(codePage)) return forXml ? "ISO-8859-1" : "windows-1252";
  std::string u = UpperCase(codePage);
  // Only CP1250..CP1259 match: "cp1251" becomes "windows-1251".
  if (u.rfind("CP125", 0) == 0 && u.size() == 6) return "windows-" + u.substr(2);
  if (u.rfind("WINDOWS-", 0) == 0) return LowerCase(u);
  return codePage;
}

}  // namespace rowspill
