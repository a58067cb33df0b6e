// Writers for the TDS tokens that are not row data: LOGINACK, ENVCHANGE,
// ERROR/INFO, DONE/DONEPROC/DONEINPROC, RETURNSTATUS. Each function appends
// one complete token to a buffer. The TDS version decides the few field
// widths that differ between 7.1 and 7.2+.
#pragma once

#include <cstdint>
#include <string_view>

#include "WireBuffer.h"

namespace rowspill::sampleserver {

// TDS versions as they appear (big-endian reading) in LOGINACK.
constexpr uint32_t kTds71 = 0x71000001;
constexpr uint32_t kTds72 = 0x72090002;
constexpr uint32_t kTds73 = 0x730B0003;
constexpr uint32_t kTds74 = 0x74000004;

enum TTokenType : uint8_t {
  kTokenReturnStatus = 0x79,
  kTokenColMetadata = 0x81,
  kTokenError = 0xAA,
  kTokenInfo = 0xAB,
  kTokenReturnValue = 0xAC,
  kTokenLoginAck = 0xAD,
  kTokenRow = 0xD1,
  kTokenNbcRow = 0xD2,
  kTokenEnvChange = 0xE3,
  kTokenDone = 0xFD,
  kTokenDoneProc = 0xFE,
  kTokenDoneInProc = 0xFF,
};

enum TDoneStatus : uint16_t {
  kDoneFinal = 0x0000,
  kDoneMore = 0x0001,
  kDoneError = 0x0002,
  kDoneInXact = 0x0004,
  kDoneCount = 0x0010,
  kDoneAttn = 0x0020,
  kDoneSrvError = 0x0100,
};

enum TEnvChangeType : uint8_t {
  kEnvDatabase = 1,
  kEnvLanguage = 2,
  kEnvCharset = 3,
  kEnvPacketSize = 4,
  kEnvCollation = 7,
  kEnvBeginTran = 8,
  kEnvCommitTran = 9,
  kEnvRollbackTran = 10,
};

// Collation of every character column: SQL_Latin1_General_CP1_CI_AS
// (LCID 0x0409, case/accent flags, sort id 52); code page 1252.
extern const uint8_t kCollation[5];

// B_VARCHAR: a one-byte character count and UTF-16LE text.
void WriteBVarchar(TWireBuffer& out, std::string_view utf8);
// US_VARCHAR: a two-byte character count and UTF-16LE text.
void WriteUsVarchar(TWireBuffer& out, std::string_view utf8);

void WriteLoginAck(TWireBuffer& out, uint32_t tdsVersion, std::string_view progName);
void WriteEnvChange(TWireBuffer& out, TEnvChangeType type, std::string_view newValue,
                    std::string_view oldValue);
void WriteEnvChangeCollation(TWireBuffer& out);
// Transaction descriptors are 8 bytes; an empty old/new value is written as
// a zero length.
void WriteEnvChangeTransaction(TWireBuffer& out, TEnvChangeType type, uint64_t newDescriptor,
                               uint64_t oldDescriptor);
void WriteMessage(TWireBuffer& out, bool isError, int32_t number, uint8_t state,
                  uint8_t severity, std::string_view text, std::string_view serverName,
                  std::string_view procName, int32_t line, uint32_t tdsVersion);
void WriteDone(TWireBuffer& out, TTokenType token, uint16_t status, uint16_t curCmd,
               uint64_t rowCount, uint32_t tdsVersion);
void WriteReturnStatus(TWireBuffer& out, int32_t value);

}  // namespace rowspill::sampleserver
