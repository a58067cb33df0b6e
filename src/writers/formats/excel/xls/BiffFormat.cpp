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

}  // namespace rowspill::xls
