/*
 * Appends whole TDS tokens that carry no row data to a TWireBuffer. Sized tokens reserve a
 * two-byte length with BeginSized and patch it with EndSized after all their fields are written,
 * and text fields patch their own counts the same way. The caller's TDS version sets the width of
 * the message line number and of the DONE row count.
 */
#include "TokenWriter.h"

#include <string>

#include "TextCodec.h"

namespace rowspill::sampleserver {

const uint8_t kCollation[5] = {0x09, 0x04, 0xD0, 0x00, 0x34};

void WriteBVarchar(TWireBuffer& out, std::string_view utf8) {
  const size_t at = out.Size();
  // The UTF-16 unit count is known only after encoding, so a zero byte holds its place until the
  // patch below.
  out.U8(0);
  size_t units = AppendUtf16(out, utf8) / 2;
  // Over-long text is cut to exactly 255 code units, which is 510 bytes after the count byte.
  if (units > 255) {
    out.Truncate(at + 1 + 255 * 2);
    units = 255;
  }
  out.Data()[at] = static_cast<uint8_t>(units);
}

void WriteUsVarchar(TWireBuffer& out, std::string_view utf8) {
  const size_t at = out.Size();
  out.U16(0);
  size_t units = AppendUtf16(out, utf8) / 2;
  // Same scheme with a two-byte count, capped at 65535 units.
  if (units > 65535) {
    out.Truncate(at + 2 + 65535 * 2);
    units = 65535;
  }
  out.PatchU16(at, static_cast<uint16_t>(units));
}

namespace {

// Starts a token with a two-byte length and returns where the length sits.
size_t BeginSized(TWireBuffer& out, uint8_t token) {
  out.U8(token);
  const size_t at = out.Size();
  out.U16(0);
  return at;
}

void EndSized(TWireBuffer& out, size_t at) {
  // The length excludes the token byte and the two length bytes themselves, so a 10-byte body
  // stores 10.
  out.PatchU16(at, static_cast<uint16_t>(out.Size() - at - 2));
}

}  // namespace

void WriteLoginAck(TWireBuffer& out, uint32_t tdsVersion, std::string_view progName) {
  const size_t at = BeginSized(out, kTokenLoginAck);
  out.U8(1);  // interface: SQL_TSQL
  // Written big-endian, so kTds74 goes out as 74 00 00 04.
  out.U32BE(tdsVersion);
  WriteBVarchar(out, progName);
  // Program version 15.0.2000 (SQL Server 2019 RTM).
  out.U8(15);
  out.U8(0);
  out.U16BE(2000);
  EndSized(out, at);
}

void WriteEnvChange(TWireBuffer& out, TEnvChangeType type, std::string_view newValue,
                    std::string_view oldValue) {
  const size_t at = BeginSized(out, kTokenEnvChange);
  out.U8(type);
  WriteBVarchar(out, newValue);
  WriteBVarchar(out, oldValue);
  EndSized(out, at);
}

void WriteEnvChangeCollation(TWireBuffer& out) {
  const size_t at = BeginSized(out, kTokenEnvChange);
  out.U8(kEnvCollation);
  out.U8(5);
  out.Bytes(kCollation, 5);
  out.U8(0);
  EndSized(out, at);
}

void WriteEnvChangeTransaction(TWireBuffer& out, TEnvChangeType type, uint64_t newDescriptor,
                               uint64_t oldDescriptor) {
  const size_t at = BeginSized(out, kTokenEnvChange);
  out.U8(type);
  // A zero descriptor is sent as an empty value, not as eight zero bytes.
  if (newDescriptor != 0) {
    out.U8(8);
    out.U64(newDescriptor);
  } else {
    out.U8(0);
  }
  if (oldDescriptor != 0) {
    out.U8(8);
    out.U64(oldDescriptor);
  } else {
    out.U8(0);
  }
  EndSized(out, at);
}

void WriteMessage(TWireBuffer& out, bool isError, int32_t number, uint8_t state,
                  uint8_t severity, std::string_view text, std::string_view serverName,
                  std::string_view procName, int32_t line, uint32_t tdsVersion) {
  const size_t at = BeginSized(out, isError ? kTokenError : kTokenInfo);
  out.U32(static_cast<uint32_t>(number));
  out.U8(state);
  out.U8(severity);
  WriteUsVarchar(out, text);
  WriteBVarchar(out, serverName);
  WriteBVarchar(out, procName);
  // TDS 7.2 and later take a four-byte line number; older versions get it narrowed to two bytes.
  if (tdsVersion >= kTds72) {
    out.U32(static_cast<uint32_t>(line));
  } else {
    out.U16(static_cast<uint16_t>(line));
  }
  EndSized(out, at);
}

void WriteDone(TWireBuffer& out, TTokenType token, uint16_t status, uint16_t curCmd,
               uint64_t rowCount, uint32_t tdsVersion) {
  // DONE tokens have a fixed size and no length field.
  out.U8(token);
  out.U16(status);
  out.U16(curCmd);
  if (tdsVersion >= kTds72) {
    out.U64(rowCount);
  } else {
    out.U32(static_cast<uint32_t>(rowCount));
  }
}

void WriteReturnStatus(TWireBuffer& out, int32_t value) {
  out.U8(kTokenReturnStatus);
  out.U32(static_cast<uint32_t>(value));
}

}  // namespace rowspill::sampleserver
