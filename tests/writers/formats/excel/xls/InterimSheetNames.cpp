// Stand-in for the shared sheet-name rules until the excel folder's own
// definitions are on this branch. Removed when they are.
#include <locale.h>
#include <wctype.h>

#include "base/TextCodec.h"
#include "writers/formats/excel/Workbook.h"
#include "writers/formats/excel/xls/BiffFormat.h"

namespace rowspill {

namespace {
// Converts a UTF-8 name into a sequence of lower-cased 16-bit units. ASCII letters shift by 32
// without any locale, so 'D' (68) becomes 'd' (100); units from 0x80 up go through towlower_l.
std::u32string Folded(std::string_view utf8) {
  // Built once and reused by every call. If the locale can not be made, loc is null and units from
  // 0x80 up are kept unchanged.
  static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  std::string units;
  Utf8ToUtf16(utf8, false, units);
  std::u32string out;
  for (size_t i = 0; i + 1 < units.size(); i += 2) {
    uint32_t u = xls::Get16(units.data() + i);
    if (u < 0x80) {
      if (u >= 'A' && u <= 'Z') u += 32;
    } else if (loc) {
      u = static_cast<uint32_t>(towlower_l(static_cast<wint_t>(u), loc));
    }
    out.push_back(static_cast<char32_t>(u));
  }
  return out;
}
}  // namespace

size_t Utf16Length(std::string_view utf8) {
  std::string units;
  Utf8ToUtf16(utf8, false, units);
  return units.size() / 2;
}

// Names match when their folded sequences are equal, so "DATA" and "data" are the same sheet.
bool SameSheetName(std::string_view a, std::string_view b) { return Folded(a) == Folded(b); }

void CheckSheetName(const std::string& name) {
  // Checked first, so front() and back() below never run on an empty string.
  if (name.empty()) throw EWorkbookError("A sheet name can not be empty.");
  // The limit counts 16-bit units, not UTF-8 bytes: 31 copies of a two-byte letter are 62 bytes
  // and still pass.
  if (Utf16Length(name) > 31) throw EWorkbookError("The sheet name \"" + name + "\" is longer than 31 characters.");
  if (name.find_first_of("[]:*?/\\") != std::string::npos)
    throw EWorkbookError("The sheet name \"" + name + "\" holds a character a sheet name can not have: [ ] : * ? / \\");
  if (name.front() == '\'' || name.back() == '\'')
    throw EWorkbookError("The sheet name \"" + name + "\" can not begin or end with an apostrophe.");
}

}  // namespace rowspill
