#include "writers/formats/excel/Workbook.h"

#include <locale.h>
#include <wctype.h>

#include "base/StrUtils.h"
#include "base/TextCodec.h"

namespace rowspill {

namespace {

// Case folding must not follow the user's locale: the same two names are
// either one sheet or two on every machine. C.UTF-8 carries the Unicode
// case tables; without it only ASCII letters fold.
locale_t FoldLocale() {
  static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return loc;
}

uint32_t Fold(uint32_t cp) {
  if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
  locale_t loc = FoldLocale();
  if (loc == static_cast<locale_t>(0)) return cp;
  return static_cast<uint32_t>(towlower_l(static_cast<wint_t>(cp), loc));
}

// Next code point of s at i; an ill-formed byte stands for itself.
uint32_t Next(std::string_view s, size_t& i) {
  uint32_t cp;
  size_t len;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  if (!DecodeUtf8(p, s.size(), i, cp, len)) {
    cp = 0xDC00u + p[i];  // keeps distinct bytes distinct without folding them
    len = 1;
  }
  i += len;
  return cp;
}

}  // namespace

size_t Utf16Length(std::string_view utf8) {
  size_t units = 0;
  for (size_t i = 0; i < utf8.size();) units += Next(utf8, i) >= 0x10000 ? 2 : 1;
  return units;
}

std::string TruncateUtf16(std::string_view utf8, size_t units) {
  size_t used = 0, i = 0;
  while (i < utf8.size()) {
    size_t at = i;
    size_t need = Next(utf8, i) >= 0x10000 ? 2 : 1;
    if (used + need > units) return std::string(utf8.substr(0, at));
    used += need;
  }
  return std::string(utf8);
}

bool SameSheetName(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size())
    if (Fold(Next(a, i)) != Fold(Next(b, j))) return false;
  return i == a.size() && j == b.size();
}

void CheckSheetName(const std::string& utf8Name) {
  if (utf8Name.empty()) throw EWorkbookError("A sheet name can not be empty.");
  if (!IsValidUtf8(utf8Name))
    throw EWorkbookError("The sheet name \"" + utf8Name + "\" is not valid UTF-8 text.");
  if (Utf16Length(utf8Name) > 31)
    throw EWorkbookError("The sheet name \"" + utf8Name + "\" is longer than 31 characters.");
  for (char c : utf8Name) {
    if (c == '[' || c == ']' || c == ':' || c == '*' || c == '?' || c == '/' || c == '\\')
      throw EWorkbookError("The sheet name \"" + utf8Name +
                           "\" holds a character a sheet name can not have: [ ] : * ? / \\");
    if (static_cast<unsigned char>(c) < 0x20)
      throw EWorkbookError("The sheet name \"" + utf8Name + "\" holds a control character.");
  }
  if (utf8Name.front() == '\'' || utf8Name.back() == '\'')
    throw EWorkbookError("The sheet name \"" + utf8Name + "\" can not begin or end with an apostrophe.");
  // Excel keeps this name for its change history and refuses a sheet of it.
  if (SameText(utf8Name, "History"))
    throw EWorkbookError("The sheet name \"" + utf8Name + "\" is reserved by Excel.");
}

}  // namespace rowspill
