// The per-user settings store: keys (paths such as
// "Software\Brimvale\Rowspill\Recent") holding named text values, standing
// in for the current user's registry. Behind an interface so that another
// platform can use its native store.
//
// The Linux store is one INI file ($XDG_CONFIG_HOME/Brimvale/settings.ini),
// a section per key path. Every change re-reads the file under a lock and
// writes it atomically, so two processes never lose each other's values and
// a crash never leaves a half-written file. A file with garbage in it reads
// as whatever entries can be recognised; nothing fails on reading.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rowspill {

class TSettingsStore {
 public:
  virtual ~TSettingsStore() = default;

  virtual std::optional<std::string> ReadValue(const std::string& keyPath,
                                               const std::string& name) = 0;
  virtual void WriteValue(const std::string& keyPath, const std::string& name,
                          const std::string& value) = 0;
  virtual void DeleteValue(const std::string& keyPath, const std::string& name) = 0;
  virtual bool KeyExists(const std::string& keyPath) = 0;
  virtual void CreateKey(const std::string& keyPath) = 0;
  // Removes the key with its values and every sub-key.
  virtual void DeleteKey(const std::string& keyPath) = 0;
  // Names of the direct sub-keys, in store order.
  virtual std::vector<std::string> SubKeyNames(const std::string& keyPath) = 0;
  virtual std::vector<std::string> ValueNames(const std::string& keyPath) = 0;

  std::string ReadString(const std::string& keyPath, const std::string& name,
                         const std::string& def = std::string());
  int ReadInteger(const std::string& keyPath, const std::string& name, int def);
  void WriteInteger(const std::string& keyPath, const std::string& name, int value);
};

std::unique_ptr<TSettingsStore> CreateFileSettingsStore(const std::string& fileName);
// $XDG_CONFIG_HOME/Brimvale/settings.ini (default ~/.config).
std::string DefaultSettingsFileName();

// The process-wide store, made on first use over DefaultSettingsFileName().
TSettingsStore& Settings();
// Replaces the process-wide store (tests point it at a temporary file).
void SetSettingsStore(std::unique_ptr<TSettingsStore> store);

// The product's key and the recent-logon key.
inline constexpr const char* ProductRegKey = "Software\\Brimvale\\Rowspill";
inline constexpr const char* ServerListRegKey = "Software\\Brimvale\\SqlServerList";

}  // namespace rowspill
