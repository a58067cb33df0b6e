// Record identifiers, limits and little-endian helpers of the BIFF8 workbook
// stream. Everything here is stateless; the record layouts are spelled out
// where they are built so each writer shows the bytes it emits.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace rowspill::xls {

// Record types used by the reader and the writer.
enum : uint16_t {
  kRecFormula = 0x0006,
  kRecEof = 0x000A,
  kRecProtect = 0x0012,
  kRecLbl = 0x0018,
  kRecExternSheet = 0x0017,
  kRecDateMode = 0x0022,
  kRecFilePass = 0x002F,
  kRecFont = 0x0031,
  kRecContinue = 0x003C,
  kRecWindow1 = 0x003D,
  kRecCodePage = 0x0042,
  kRecDefColWidth = 0x0055,
  kRecBoundSheet = 0x0085,
  kRecCountry = 0x008C,
  kRecSupBook = 0x01AE,
  kRecMulRk = 0x00BD,
  kRecMulBlank = 0x00BE,
  kRecRString = 0x00D6,
  kRecDbCell = 0x00D7,
  kRecXf = 0x00E0,
  kRecSst = 0x00FC,
  kRecLabelSst = 0x00FD,
  kRecExtSst = 0x00FF,
  kRecTabId = 0x013D,
  kRecDimensions = 0x0200,
  kRecBlank = 0x0201,
  kRecNumber = 0x0203,
  kRecLabel = 0x0204,
  kRecBoolErr = 0x0205,
  kRecString = 0x0207,
  kRecRow = 0x0208,
  kRecIndex = 0x020B,
  kRecArray = 0x0221,
  kRecTable = 0x0236,
  kRecWindow2 = 0x023E,
  kRecRk = 0x027E,
  kRecStyle = 0x0293,
  kRecShrFmla = 0x04BC,
  kRecBof = 0x0809,
};

// BOF substream kinds.
enum : uint16_t { kBofGlobals = 0x0005, kBofWorksheet = 0x0010, kBofChart = 0x0020, kBofMacro = 0x0040 };

constexpr size_t kMaxRecordData = 8224;  // longer data continues in CONTINUE records
constexpr int64_t kMaxRows = 65536;
constexpr int kMaxColumns = 256;
constexpr size_t kMaxSheetNameUnits = 31;
constexpr size_t kMaxCellTextUnits = 32767;
constexpr int kRowsPerBlock = 32;  // rows indexed by one DBCELL record

inline uint16_t Get16(const char* p) {
  return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | (static_cast<uint8_t>(p[1]) << 8));
}
inline uint32_t Get32(const char* p) { return Get16(p) | (static_cast<uint32_t>(Get16(p + 2)) << 16); }
inline void Set16(char* p, uint32_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void Set32(char* p, uint32_t v) {
  Set16(p, v & 0xFFFF);
  Set16(p + 2, v >> 16);
}
inline void Put8(std::string& out, uint32_t v) { out.push_back(static_cast<char>(v & 0xFF)); }
inline void Put16(std::string& out, uint32_t v) {
  char b[2];
  Set16(b, v);
  out.append(b, 2);
}
inline void Put32(std::string& out, uint32_t v) {
  char b[4];
  Set32(b, v);
  out.append(b, 4);
}
inline void PutDouble(std::string& out, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  Put32(out, static_cast<uint32_t>(bits));
  Put32(out, static_cast<uint32_t>(bits >> 32));
}

// Appends one record: type, length and data. REQUIRES: data.size() <= kMaxRecordData.
void PutRecord(std::string& out, uint16_t type, std::string_view data);

// Text as BIFF8 stores it: UTF-16LE units, and whether every unit fits one
// byte (then the "compressed" single-byte form is used).
struct TBiffText {
  std::string Utf16;  // little-endian units
  bool Compressed = true;
  size_t Units() const { return Utf16.size() / 2; }
};
void EncodeText(std::string_view utf8, TBiffText& out);
// The characters of `text` in its stored form (one byte per unit when compressed).
void PutTextChars(std::string& out, const TBiffText& text, size_t firstUnit, size_t units);
// Short string with a one-byte length, as sheet names are stored.
void PutShortString(std::string& out, std::string_view utf8);
// Decodes stored characters (compressed or UTF-16LE) to UTF-8.
std::string DecodeChars(std::string_view bytes, bool highByte);

// Data of records every workbook needs: BOF of a substream, the default
// font, and a style format (style) or the plain default cell format.
std::string BofData(uint16_t kind);
std::string FontData();
std::string XfData(bool style);

}  // namespace rowspill::xls
