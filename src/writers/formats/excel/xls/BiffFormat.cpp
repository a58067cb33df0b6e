#include "writers/formats/excel/xls/BiffFormat.h"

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

std::string BofData(uint16_t kind) {
  std::string d;
  Put16(d, 0x0600);  // BIFF8
  Put16(d, kind);
  Put16(d, 0x0DBB);  // build and year of the writing application
  Put16(d, 0x07CC);
  Put32(d, 0);
  Put32(d, 0x00000006);  // lowest BIFF version that can read the file
  return d;
}

std::string FontData() {
  std::string d;
  Put16(d, 200);     // 10 points, in twentieths
  Put16(d, 0);       // no italic or strike-out
  Put16(d, 0x7FFF);  // automatic colour
  Put16(d, 400);     // normal weight
  Put16(d, 0);
  Put8(d, 0);
  Put8(d, 0);
  Put8(d, 0);
  Put8(d, 0);
  PutShortString(d, "Arial");
  return d;
}

// Style formats 0-14 and the default cell format 15, as every workbook has them.
std::string XfData(bool style) {
  std::string d;
  Put16(d, 0);                         // font
  Put16(d, 0);                         // number format: General
  Put16(d, style ? 0xFFF5 : 0x0001);   // locked; style formats have no parent
  Put16(d, 0x0020);                    // bottom aligned
  Put16(d, style ? 0xF400 : 0x0000);
  Put32(d, 0);
  Put32(d, 0);
  Put16(d, 0x20C0);                    // automatic pattern colours
  return d;
}

}  // namespace rowspill::xls
