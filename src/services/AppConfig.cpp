/*
 * Reads the settings file into a TAppConfig and keeps one process-wide copy of it. ReadAppConfig
 * reads each key from its INI section and corrects empty or out-of-range values. LoadAppConfig
 * picks the file, which is the application data folder when no name is given. It falls back to
 * defaults when the read raises EInOutError, then passes the code page to the text codecs.
 * AppConfig loads on its first call and returns the stored copy from then on.
 */
#include "services/AppConfig.h"

#include <unistd.h>

#include <algorithm>
#include <optional>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/IniFile.h"
#include "base/TextCodec.h"
#include "services/Paths.h"

namespace rowspill {

namespace {

// A function-local static, so it is built on first use; it stays empty until LoadAppConfig fills
// it.
std::optional<TAppConfig>& Slot() {
  static std::optional<TAppConfig> config;
  return config;
}

// An absent key or a value of any length other than one character keeps the default; for example
// "::" gives def.
char OneChar(const TIniFile& ini, const char* section, const char* key, char def) {
  std::string v = ini.ReadString(section, key, "");
  return v.size() == 1 ? v[0] : def;
}

}  // namespace

TAppConfig ReadAppConfig(const std::string& fileName) {
  TAppConfig c;
  TIniFile ini(fileName);
  c.DefaultFieldType = ini.ReadString("DBImport", "DefaultFieldType", "");
  c.ReadBuffer = ini.ReadInteger("DBRead", "ReadBuffer", 50);
  // The [Unload] key is read only when [DBRead] gave exactly 50, so an explicit 50 under [DBRead]
  // also falls back.
  if (c.ReadBuffer == 50) c.ReadBuffer = ini.ReadInteger("Unload", "ReadBuffer", 50);
  c.Parallel = ini.ReadInteger("DBRead", "Parallel", 1);
  // Out-of-range values are not clamped: 0 and 33 both become 1.
  if (c.Parallel < 1 || c.Parallel > MaxParallel) c.Parallel = 1;
  c.CodePage = ini.ReadString("Platform", "CodePage", c.CodePage);
  // Keeps an empty value written in the file from reaching SetSystemCodePage.
  if (c.CodePage.empty()) c.CodePage = "WINDOWS-1252";
  c.DecimalSeparator = OneChar(ini, "Platform", "DecimalSeparator", c.DecimalSeparator);
  c.TimeSeparator = OneChar(ini, "Platform", "TimeSeparator", c.TimeSeparator);
  c.OdbcDriver = ini.ReadString("Connection", "Driver", c.OdbcDriver);
  if (c.OdbcDriver.empty()) c.OdbcDriver = "FreeTDS";
  c.ConnectTimeout = ini.ReadInteger("Connection", "ConnectTimeout", c.ConnectTimeout);
  c.QueryTimeout = ini.ReadInteger("Connection", "QueryTimeout", c.QueryTimeout);
  c.StallTimeout = ini.ReadInteger("Connection", "StallTimeout", c.StallTimeout);
  if (c.StallTimeout < 0) c.StallTimeout = 0;
  // TDS packets are 512 to 32767 bytes; a value outside that range is taken
  // as the nearest limit rather than letting the logon fail.
  c.PacketSize = ini.ReadInteger("Connection", "PacketSize", c.PacketSize);
  // A negative value becomes 0, which keeps the driver's own size; positive values are clamped, so
  // 100 becomes 512 and 40000 becomes 32767.
  if (c.PacketSize < 0) c.PacketSize = 0;
  if (c.PacketSize > 0) c.PacketSize = std::clamp(c.PacketSize, 512, 32767);
  c.PassPhrase = ini.ReadString("Security", "PassPhrase", c.PassPhrase);
  return c;
}

void LoadAppConfig(const std::string& fileName) {
  std::string name = fileName;
  if (name.empty()) {
    try {
      // Creating the folder can raise EConvertError; an empty name then means the defaults are
      // used.
      name = GetAppDataFolder(ProductFolderName) + "config.ini";
    } catch (...) {
      name.clear();
    }
  }
  try {
    // Only EInOutError is caught below; any other exception from ReadAppConfig reaches the caller
    // with the slot unchanged.
    Slot() = name.empty() ? TAppConfig() : ReadAppConfig(name);
  } catch (const EInOutError& e) {
    // A settings file that cannot be read must not keep the program from
    // running; nothing else may be set up yet to report it.
    WriteAll(STDERR_FILENO, std::string(e.what()) + " The default settings are used.\n");
    Slot() = TAppConfig();
  }
  // Runs on every path, the defaults included, so the codecs always follow the loaded CodePage.
  SetSystemCodePage(Slot()->CodePage);
}

const TAppConfig& AppConfig() {
  if (!Slot()) LoadAppConfig();
  return *Slot();
}

int EffectiveReadBuffer(int readBuffer) {
  // For example, 0 and 65536 give 50, while 65535 is kept.
  return (readBuffer <= 0 || readBuffer > 65535) ? 50 : readBuffer;
}

}  // namespace rowspill
