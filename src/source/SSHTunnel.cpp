/*
 * Stores SSH settings in two places, a session INI section and a settings-store key of recent
 * logons, and creates the tunnel object. Saving always marks the password as encrypted. Both
 * loaders decrypt only when that flag was read as set and the stored text is not empty, so a value
 * saved without the flag loads as written.
 */
#include "source/SSHTunnel.h"

#include "base/IniFile.h"
#include "base/StrUtils.h"
#include "services/SettingsStore.h"
#include "source/PasswordCipher.h"
#include "source/ssh/SSHConnection.h"

namespace rowspill {

namespace {

// A missing value, or one that TryStrToBool cannot parse, reads as false.
bool ReadBoolValue(TSettingsStore& store, const std::string& key, const std::string& name) {
  auto v = store.ReadValue(key, name);
  return v ? TryStrToBool(*v).value_or(false) : false;
}

}  // namespace

void TSSHConnectionOption::SaveToIni(TIniFile& ini, const std::string& section) const {
  ini.WriteString(section, "SSHHost", SSHHost);
  ini.WriteInteger(section, "SSHPort", SSHPort);
  ini.WriteString(section, "SSHUserName", SSHUserName);
  ini.WriteBool(section, "SSHSavePassword", SSHSavePassword);
  // The flag is written true unconditionally, since an empty password stays empty and any other is
  // encrypted below.
  ini.WriteBool(section, "SSHPasswordEncrypted", true);
  // The INI section keeps the password whatever SSHSavePassword says; only the settings store
  // honours that flag.
  ini.WriteString(section, "SSHPassword", SSHPassword.empty() ? std::string() : EncryptPassword(SSHPassword));
  ini.WriteString(section, "SSHKeyFile", SSHKeyFile);
}

void TSSHConnectionOption::LoadFromIni(const TIniFile& ini, const std::string& section) {
  SSHHost = ini.ReadString(section, "SSHHost", "");
  // A missing port falls back to 22, and a missing string to empty.
  SSHPort = ini.ReadInteger(section, "SSHPort", 22);
  SSHUserName = ini.ReadString(section, "SSHUserName", "");
  SSHSavePassword = ini.ReadBool(section, "SSHSavePassword", false);
  SSHPasswordEncrypted = ini.ReadBool(section, "SSHPasswordEncrypted", false);
  std::string pw = ini.ReadString(section, "SSHPassword", "");
  SSHPassword = (SSHPasswordEncrypted && !pw.empty()) ? DecryptPassword(pw) : pw;
  SSHKeyFile = ini.ReadString(section, "SSHKeyFile", "");
}

void TSSHConnectionOption::SaveToRegistry(TSettingsStore& store, const std::string& keyPath) const {
  store.WriteValue(keyPath, "SSHHost", SSHHost);
  store.WriteInteger(keyPath, "SSHPort", SSHPort);
  store.WriteValue(keyPath, "SSHUserName", SSHUserName);
  store.WriteValue(keyPath, "SSHSavePassword", SSHSavePassword ? "1" : "0");
  store.WriteValue(keyPath, "SSHPasswordEncrypted", "1");
  // When the password is not to be saved, an empty value overwrites any password stored earlier
  // under this key.
  store.WriteValue(keyPath, "SSHPassword",
                   SSHSavePassword && !SSHPassword.empty() ? EncryptPassword(SSHPassword) : std::string());
  store.WriteValue(keyPath, "SSHKeyFile", SSHKeyFile);
}

void TSSHConnectionOption::LoadFromRegistry(TSettingsStore& store, const std::string& keyPath) {
  SSHHost = store.ReadString(keyPath, "SSHHost");
  SSHPort = store.ReadInteger(keyPath, "SSHPort", 22);
  SSHUserName = store.ReadString(keyPath, "SSHUserName");
  SSHSavePassword = ReadBoolValue(store, keyPath, "SSHSavePassword");
  SSHPasswordEncrypted = ReadBoolValue(store, keyPath, "SSHPasswordEncrypted");
  std::string pw = store.ReadString(keyPath, "SSHPassword");
  SSHPassword = (SSHPasswordEncrypted && !pw.empty()) ? DecryptPassword(pw) : pw;
  SSHKeyFile = store.ReadString(keyPath, "SSHKeyFile");
}

// The caller owns the returned tunnel.
std::unique_ptr<TSSHTunnel> NewSSHTunnel() { return std::make_unique<TSSHConnection>(); }

}  // namespace rowspill
