// The read-only configuration in "config.ini" of the product's application
// data folder. Nothing writes that file; a missing file, section or key, or
// a value that is not a number, leaves the default.
#pragma once

#include <string>

namespace rowspill {

struct TAppConfig {
  // [DBImport] DefaultFieldType
  std::string DefaultFieldType;
  // [DBRead] ReadBuffer, falling back to [Unload] ReadBuffer when the first
  // yields 50 (absent, invalid or 50). Range-checked by EffectiveReadBuffer.
  int ReadBuffer = 50;
  // [DBRead] Parallel: how many items of a one-file-per-table run are
  // exported at once, each on its own connection (1..MaxParallel; other
  // values give 1).
  int Parallel = 1;

  // Platform settings (no Windows counterpart in the file):
  // [Platform] CodePage: the code page that stands in for the system's 8-bit
  // code page (iconv name).
  std::string CodePage = "WINDOWS-1252";
  // [Platform] DecimalSeparator / TimeSeparator: one character each.
  char DecimalSeparator = '.';
  char TimeSeparator = ':';
  // [Connection] Driver: the ODBC driver name used in connection strings.
  std::string OdbcDriver = "FreeTDS";
  // [Connection] ConnectTimeout / QueryTimeout in seconds (0 = none).
  int ConnectTimeout = 15;
  int QueryTimeout = 0;
  // [Connection] StallTimeout in seconds: once a result's rows are
  // streaming, this long without data from the server fails the item
  // (0 = wait for ever). The first response of a query is not limited by it.
  int StallTimeout = 300;
  // [Connection] PacketSize: the TDS packet size in bytes the connection asks
  // for. The server grants at most 32767; fewer, larger packets cut the
  // client's receive calls on big results. 0 keeps the driver's own (4096).
  int PacketSize = 32767;
  // [Security] PassPhrase: the pass phrase the stored-password scrambling
  // derives its key from.
  std::string PassPhrase = "80617";
};

// Reads a config file; missing or unreadable gives the defaults.
TAppConfig ReadAppConfig(const std::string& fileName);

// The process-wide configuration, read on first use from
// GetAppDataFolder("Rowspill") + "config.ini" (defaults when the folder
// cannot be made). Also sets the system code page of the text codecs.
const TAppConfig& AppConfig();
// Re-reads from the given file (tests) or, when empty, the default place.
void LoadAppConfig(const std::string& fileName = std::string());

constexpr int MaxParallel = 32;

// A read buffer of 0 or less, or above 65535, becomes 50.
int EffectiveReadBuffer(int readBuffer);

}  // namespace rowspill
