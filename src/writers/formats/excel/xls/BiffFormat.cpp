#include "writers/formats/excel/xls/BiffFormat.h"

#include <locale.h>
#include <wctype.h>

#include "base/Errors.h"
#include "base/TextCodec.h"

namespace rowspill::xls {

void PutRecord(std::string& out, uint16_t type, std::string_view data) {
  Put16(out, type);
  Put16(out, static_cast<uint32_t>(data.size()));
  out.append(data);
}

void EncodeText(std::string_view utf8, TBiffText& out) {
  out.Utf16.clear();
  Utf8ToUtf16(utf8, false, out.Utf16);
  out.Compressed = true;
  for (size_t i = 1; i < out.Utf16.size(); i += 2) {
    if (out.Utf16[i] != 0) {
      out.Compressed = false;
      break;
    }
  }
}

void PutTextChars(std::string& out, const TBiffText& text, size_t firstUnit, size_t units) {
  if (!text.Compressed) {
    out.append(text.Utf16, firstUnit * 2, units * 2);
    return;
  }
  for (size_t i = firstUnit; i < firstUnit + units; ++i) out.push_back(text.Utf16[i * 2]);
}

void PutShortString(std::string& out, std::string_view utf8) {
  TBiffText text;
  EncodeText(utf8, text);
  Put8(out, static_cast<uint32_t>(text.Units()));
  Put8(out, text.Compressed ? 0 : 1);
  PutTextChars(out, text, 0, text.Units());
}

std::string DecodeChars(std::string_view bytes, bool highByte) {
  if (highByte) return Utf16ToUtf8(bytes, false);
  std::string units;
  units.reserve(bytes.size() * 2);
  for (char c : bytes) {
    units.push_back(c);
    units.push_back('\0');
  }
  return Utf16ToUtf8(units, false);
}

void CheckSheetName(const std::string& name) {
  if (name.empty()) throw EConvertError("A sheet name can not be empty.");
  TBiffText text;
  EncodeText(name, text);
  if (text.Units() > kMaxSheetNameUnits)
    throw EConvertError("Sheet name \"" + name + "\" is longer than 31 characters.");
  if (name.find_first_of("[]:*?/\\") != std::string::npos)
    throw EConvertError("Sheet name \"" + name +
                        "\" holds a character a sheet name can not hold: [ ] : * ? / \\");
  if (name.front() == '\'' || name.back() == '\'')
    throw EConvertError("Sheet name \"" + name + "\" can not start or end with an apostrophe.");
}

namespace {

// Folding goes through an explicit UTF-8 locale so the result never depends
// on the environment the program runs in.
locale_t FoldLocale() {
  static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return loc;
}

std::u32string Folded(std::string_view utf8) {
  std::string units;
  Utf8ToUtf16(utf8, false, units);
  std::u32string out;
  out.reserve(units.size() / 2);
  for (size_t i = 0; i + 1 < units.size(); i += 2) {
    uint32_t u = Get16(units.data() + i);
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < units.size()) {
      uint32_t lo = Get16(units.data() + i + 2);
      u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
      i += 2;
    }
    if (u < 0x80) {
      if (u >= 'A' && u <= 'Z') u += 'a' - 'A';
    } else if (locale_t loc = FoldLocale()) {
      u = static_cast<uint32_t>(towlower_l(static_cast<wint_t>(u), loc));
    }
    out.push_back(static_cast<char32_t>(u));
  }
  return out;
}

}  // namespace

bool SameSheetName(std::string_view a, std::string_view b) { return Folded(a) == Folded(b); }

}  // namespace rowspill::xls
