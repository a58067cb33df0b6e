// Logon settings of the source database and their three storages: the
// per-user list of recent logons (settings store), a section of a session
// file, and the command line. Passwords are clear text in memory and
// scrambled wherever they are stored.
//
// TLogonOption -> TDBLogonOption -> TMsSqlDBLogonOption. A TDBLogonOption
// owns its SSH settings. Not thread-safe.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/StringList.h"
#include "source/SSHTunnel.h"

namespace rowspill {

class TIniFile;
class TDBConnection;

class TLogonOption {
 public:
  virtual ~TLogonOption() = default;

  std::string Password;
  bool SavePassword = false;
  bool PasswordEncrypted = false;
  std::string ErrorMessage;

  // "Software\Brimvale\" + the type name ("SQL Server" as "SqlServer",
  // "PostgreSQL" as "Postgres") + "List".
  virtual std::string GetRegistryKey() const;
  virtual bool Validate() { return true; }
  virtual void LoadFromRegistry(const std::string& name);
  // Raises EConvertError when the password cannot be scrambled.
  virtual void SaveToRegistry(const std::string& name) const;
  virtual void LoadFromFile(const std::string& fileName, const std::string& section);
  // Raises EConvertError when the password cannot be scrambled.
  virtual void SaveToFile(const std::string& fileName, const std::string& section) const;
  virtual std::string GetDBType() const { return DBTypeName(); }
  virtual void LoadFromCmdLine(const TStringList& params) = 0;
  // The logon as command-line text; the password stands in it in clear.
  std::string GetCmdLineParams() const { return CmdLineParamsWith(Password); }
  // The same text with `password` in place of the password, so a display
  // text can be built without the clear password ever entering it.
  virtual std::string CmdLineParamsWith(const std::string& password) const {
    (void)password;
    return {};
  }
  virtual std::string GetDesc() const { return {}; }
  virtual std::string DBTypeName() const = 0;

  // The same storage over an INI file the caller holds open (sessions save
  // all their sections in one write).
  virtual void SaveToIni(TIniFile& ini, const std::string& section) const;
  virtual void LoadFromIni(const TIniFile& ini, const std::string& section);

  // The registry sub-key path of a recent logon name ("\" kept as "//").
  std::string RecentLogonKey(const std::string& name) const;

 protected:
  // Whether stored credentials are kept; false for integrated sign-on,
  // whose user name and password are never stored.
  virtual bool StoresCredentials() const { return true; }
  virtual void SaveValuesToRegistry(TSettingsStore& store, const std::string& key) const;
  virtual void LoadValuesFromRegistry(TSettingsStore& store, const std::string& key);
};

class TDBLogonOption : public TLogonOption {
 public:
  bool UseUnicode = false;  // stored and logged only
  bool UseSSH = false;
  TSSHConnectionOption& SSH() { return *ssh_; }
  const TSSHConnectionOption& SSH() const { return *ssh_; }

  // "DBType: <type>, UseSSH: <-1|0>, UseUnicode: <True|False>".
  std::string GetDesc() const override;
  virtual void LoadFromConnection(const TDBConnection& connection) = 0;
  virtual void ApplyToConnection(TDBConnection& connection) const = 0;
  // UseSSH from the tunnel's state and the SSH settings from it (when
  // there is one); then LoadFromConnection.
  virtual void LoadFromLogon(const TDBConnection& connection, const TSSHTunnel* tunnel);
  // The SSH settings into the tunnel (when there is one); then ApplyToConnection.
  virtual void ApplyToLogon(TDBConnection& connection, TSSHTunnel* tunnel) const;
  virtual void AttachConnection(TDBConnection&) {}
  virtual void AfterConnect(TDBConnection&) {}
  // user@server:port:database, leaving out empty parts.
  virtual std::string GetConnectionName(const TDBConnection& connection) const;

  void SaveToIni(TIniFile& ini, const std::string& section) const override;
  void LoadFromIni(const TIniFile& ini, const std::string& section) override;

  // The recent-logon list of this option's registry key.
  std::vector<std::string> GetRecentLogons() const;
  std::string GetLastLogon() const;
  void SetLastLogon(const std::string& name) const;

 protected:
  void SaveValuesToRegistry(TSettingsStore& store, const std::string& key) const override;
  void LoadValuesFromRegistry(TSettingsStore& store, const std::string& key) override;

 private:
  std::unique_ptr<TSSHConnectionOption> ssh_ = std::make_unique<TSSHConnectionOption>();
};

class TMsSqlDBLogonOption : public TDBLogonOption {
 public:
  static constexpr const char* WindowsAuthentication = "Windows Authentication";
  static constexpr const char* ServerAuthentication = "SQL Server Authentication";

  std::string Username;
  std::string Server;
  std::string Port = "1433";
  std::string Database;
  std::string Authentication;

  bool Validate() override;
  void LoadFromCmdLine(const TStringList& params) override;
  std::string CmdLineParamsWith(const std::string& password) const override;
  std::string DBTypeName() const override { return "SQL Server"; }
  void LoadFromConnection(const TDBConnection& connection) override;
  void ApplyToConnection(TDBConnection& connection) const override;

  void SaveToIni(TIniFile& ini, const std::string& section) const override;
  void LoadFromIni(const TIniFile& ini, const std::string& section) override;

  // "SQL Server Authentication" or the command line's "server" (exact).
  bool UsesServerAuthentication() const;

 protected:
  bool StoresCredentials() const override { return UsesServerAuthentication(); }
  void SaveValuesToRegistry(TSettingsStore& store, const std::string& key) const override;
  void LoadValuesFromRegistry(TSettingsStore& store, const std::string& key) override;
};

}  // namespace rowspill
