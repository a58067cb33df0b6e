/*
 * Keeps the source database's logon settings in three places: the per-user settings store, INI
 * sections and command-line parameters. It also moves them to and from a live connection. Each
 * class level calls its base first and then writes its own values, so a stored logon holds the
 * password fields first, then the Unicode, SSH and type values, then the server fields. Passwords
 * are scrambled on save and unscrambled on load only when the stored flag says they are encrypted.
 * StoresCredentials decides whether a user name and password are written at all. Recent logons are
 * sub-keys under one key per database type, next to a LastServer value.
 */
#include "source/LogonOption.h"

#include "base/Errors.h"
#include "base/IniFile.h"
#include "base/StrUtils.h"
#include "services/SettingsStore.h"
#include "source/DBConnection.h"
#include "source/PasswordCipher.h"

namespace rowspill {

namespace {

bool ReadBoolValue(TSettingsStore& store, const std::string& key, const std::string& name) {
  // A missing value, or text that is not a boolean, reads as false.
  auto v = store.ReadValue(key, name);
  return v ? TryStrToBool(*v).value_or(false) : false;
}

const char* Bool01(bool b) { return b ? "1" : "0"; }

std::string Scrambled(const std::string& password) {
  // An empty password stays empty instead of being scrambled.
  return password.empty() ? std::string() : EncryptPassword(password);
}

std::string Unscrambled(bool encrypted, const std::string& text) {
  // Text stored without the encrypted flag is taken as the clear password as it stands.
  return (encrypted && !text.empty()) ? DecryptPassword(text) : text;
}

// The long key's value, or the short key's when that is empty; trimmed.
std::string CmdValue(const TStringList& params, const char* longKey, const char* shortKey, bool lowerLong = false) {
  // Only the long key's value is lower-cased. A value found under the short key keeps its case.
  std::string v = Trim(params.Values(longKey));
  if (!v.empty()) return lowerLong ? LowerCase(v) : v;
  return Trim(params.Values(shortKey));
}

}  // namespace

// ---- TLogonOption ----

std::string TLogonOption::GetRegistryKey() const {
  // Example: the type name "SQL Server" gives a key ending in "SqlServerList".
  std::string type = ReplaceAll(ReplaceAll(DBTypeName(), "SQL Server", "SqlServer"), "PostgreSQL", "Postgres");
  return "Software\\Brimvale\\" + type + "List";
}

std::string TLogonOption::RecentLogonKey(const std::string& name) const {
  // A name such as "host\instance" becomes "host//instance", so it stays one sub-key instead of
  // nesting. GetRecentLogons turns it back.
  return GetRegistryKey() + "\\" + ReplaceAll(name, "\\", "//");
}

void TLogonOption::LoadFromRegistry(const std::string& name) {
  LoadValuesFromRegistry(Settings(), RecentLogonKey(name));
}

void TLogonOption::SaveToRegistry(const std::string& name) const {
  TSettingsStore& store = Settings();
  std::string key = RecentLogonKey(name);
  // The key is created first so that saving a name for the first time has a key to write into.
  store.CreateKey(key);
  SaveValuesToRegistry(store, key);
}

void TLogonOption::SaveValuesToRegistry(TSettingsStore& store, const std::string& key) const {
  // When credentials are not kept or SavePassword is off, an empty password is written and "Save
  // Password" is stored as 0.
  bool keep = StoresCredentials();
  // Scramble first: a password the scheme cannot hold stops the save
  // before anything is written.
  std::string password = keep && SavePassword ? Scrambled(Password) : std::string();
  store.WriteValue(key, "Save Password", Bool01(keep && SavePassword));
  // Always "1": the password written is either empty or scrambled, and Unscrambled leaves empty
  // text as it is.
  store.WriteValue(key, "PasswordEncrypted", "1");
  store.WriteValue(key, "Password", password);
}

void TLogonOption::LoadValuesFromRegistry(TSettingsStore& store, const std::string& key) {
  SavePassword = ReadBoolValue(store, key, "Save Password");
  // PasswordEncrypted must be read before Password, because Unscrambled uses it to decide whether
  // to decrypt.
  PasswordEncrypted = ReadBoolValue(store, key, "PasswordEncrypted");
  Password = Unscrambled(PasswordEncrypted, store.ReadString(key, "Password"));
}

void TLogonOption::LoadFromFile(const std::string& fileName, const std::string& section) {
  TIniFile ini(fileName);
  LoadFromIni(ini, section);
}

void TLogonOption::SaveToFile(const std::string& fileName, const std::string& section) const {
  TIniFile ini(fileName);
  SaveToIni(ini, section);
  // The section reaches the file only through UpdateFile, after all values are written.
  ini.UpdateFile();
}

void TLogonOption::SaveToIni(TIniFile& ini, const std::string& section) const {
  bool keep = StoresCredentials();
  // Here the scrambled password is written whenever credentials are kept. SavePassword only sets
  // the stored flag.
  std::string password = keep ? Scrambled(Password) : std::string();
  ini.WriteString(section, "SavePassword", Bool01(keep && SavePassword));
  ini.WriteString(section, "PasswordEncrypted", "1");
  ini.WriteString(section, "Password", password);
}

void TLogonOption::LoadFromIni(const TIniFile& ini, const std::string& section) {
  SavePassword = ini.ReadBool(section, "SavePassword", false);
  PasswordEncrypted = ini.ReadBool(section, "PasswordEncrypted", false);
  Password = Unscrambled(PasswordEncrypted, ini.ReadString(section, "Password", ""));
}

// ---- TDBLogonOption ----

std::string TDBLogonOption::GetDesc() const {
  return "DBType: " + DBTypeName() + ", UseSSH: " + BoolToStr(UseSSH) +
         ", UseUnicode: " + (UseUnicode ? "True" : "False");
}

void TDBLogonOption::LoadFromLogon(const TDBConnection& connection, const TSSHTunnel* tunnel) {
  // UseSSH is true only for an open tunnel. A closed tunnel still supplies its settings.
  UseSSH = tunnel != nullptr && tunnel->IsOpen();
  if (tunnel != nullptr) tunnel->LoadOption(*ssh_);
  LoadFromConnection(connection);
}

void TDBLogonOption::ApplyToLogon(TDBConnection& connection, TSSHTunnel* tunnel) const {
  // The tunnel gets its settings before the connection is set up.
  if (tunnel != nullptr) tunnel->ApplyOption(*ssh_);
  ApplyToConnection(connection);
}

std::string TDBLogonOption::GetConnectionName(const TDBConnection& connection) const {
  std::string name;
  if (!connection.Username.empty()) name += connection.Username + "@";
  if (!connection.Server.empty()) name += connection.Server + ":";
  if (connection.Port > 0) name += std::to_string(connection.Port) + ":";
  if (!connection.Database.empty()) name += connection.Database;
  // Example: user "sa", server "db1", port 1433 and no database give "sa@db1:1433:", and the
  // trailing colon is dropped to leave "sa@db1:1433". With every part empty the name is empty.
  if (!name.empty() && name.back() == ':') name.pop_back();
  return name;
}

void TDBLogonOption::SaveToIni(TIniFile& ini, const std::string& section) const {
  TLogonOption::SaveToIni(ini, section);
  ini.WriteString(section, "UseUnicode", Bool01(UseUnicode));
  ini.WriteString(section, "UseSSH", Bool01(UseSSH));
  ini.WriteString(section, "DBType", DBTypeName());
  // The load side mirrors this: SSH settings are read only when the stored UseSSH flag is set.
  if (UseSSH) ssh_->SaveToIni(ini, section);
}

void TDBLogonOption::LoadFromIni(const TIniFile& ini, const std::string& section) {
  TLogonOption::LoadFromIni(ini, section);
  UseUnicode = ini.ReadBool(section, "UseUnicode", false);
  UseSSH = ini.ReadBool(section, "UseSSH", false);
  if (UseSSH) ssh_->LoadFromIni(ini, section);
}

void TDBLogonOption::SaveValuesToRegistry(TSettingsStore& store, const std::string& key) const {
  TLogonOption::SaveValuesToRegistry(store, key);
  store.WriteValue(key, "UseUnicode", Bool01(UseUnicode));
  store.WriteValue(key, "UseSSH", Bool01(UseSSH));
  if (UseSSH) ssh_->SaveToRegistry(store, key);
}

void TDBLogonOption::LoadValuesFromRegistry(TSettingsStore& store, const std::string& key) {
  TLogonOption::LoadValuesFromRegistry(store, key);
  UseUnicode = ReadBoolValue(store, key, "UseUnicode");
  UseSSH = ReadBoolValue(store, key, "UseSSH");
  if (UseSSH) ssh_->LoadFromRegistry(store, key);
}

std::vector<std::string> TDBLogonOption::GetRecentLogons() const {
  std::vector<std::string> names;
  for (const std::string& sub : Settings().SubKeyNames(GetRegistryKey())) {
    // "LastTime" is a sub-key of the list but not a logon name, so it is skipped.
    if (sub == "LastTime") continue;
    // Both the "//" form and "_$slash$_" are turned back into a backslash.
    names.push_back(ReplaceAll(ReplaceAll(sub, "//", "\\"), "_$slash$_", "\\"));
  }
  return names;
}

std::string TDBLogonOption::GetLastLogon() const { return Settings().ReadString(GetRegistryKey(), "LastServer"); }

void TDBLogonOption::SetLastLogon(const std::string& name) const {
  // Ensures the type's key exists before LastServer is first written.
  Settings().CreateKey(GetRegistryKey());
  Settings().WriteValue(GetRegistryKey(), "LastServer", name);
}

// ---- TMsSqlDBLogonOption ----

bool TMsSqlDBLogonOption::UsesServerAuthentication() const {
  return Authentication == ServerAuthentication || Authentication == "server";
}

bool TMsSqlDBLogonOption::Validate() {
  ErrorMessage.clear();
  // Checked in this order and only the first missing value is reported. Port and credentials are
  // not checked.
  if (Server.empty()) ErrorMessage = "Please choose Server.";
  else if (Database.empty()) ErrorMessage = "Please choose Database.";
  else if (Authentication.empty()) ErrorMessage = "Please choose Authentication.";
  return ErrorMessage.empty();
}

void TMsSqlDBLogonOption::LoadFromCmdLine(const TStringList& params) {
  Username = CmdValue(params, "mssql_username", "username");
  Password = CmdValue(params, "mssql_password", "password");
  Server = CmdValue(params, "mssql_server", "server");
  // Port is kept as text here; it is only checked in ApplyToConnection.
  Port = CmdValue(params, "mssql_port", "port");
  Database = CmdValue(params, "mssql_database", "database");
  Authentication = CmdValue(params, "mssql_auth", "auth", true);
}

std::string TMsSqlDBLogonOption::CmdLineParamsWith(const std::string& password) const {
  // Uses the long key names, which CmdValue prefers when the text is read back. The leading space
  // lets the text be appended to other parameters.
  return " mssql_username=\"" + Username + "\" mssql_password=\"" + password + "\" mssql_server=\"" + Server +
         "\" mssql_port=\"" + Port + "\" mssql_database=\"" + Database + "\" mssql_auth=\"" + Authentication + "\"";
}

void TMsSqlDBLogonOption::LoadFromConnection(const TDBConnection& connection) {
  Username = connection.Username;
  Password = connection.Password;
  Server = connection.Server;
  Database = connection.Database;
  // A connection port of 0 is shown as the default "1433".
  Port = connection.Port == 0 ? "1433" : std::to_string(connection.Port);
  // Any connection authentication other than "auServer" is taken as Windows authentication.
  Authentication = connection.Authentication == "auServer" ? ServerAuthentication : WindowsAuthentication;
}

void TMsSqlDBLogonOption::ApplyToConnection(TDBConnection& connection) const {
  connection.Server = Server;
  auto port = TryStrToInt(Trim(Port));
  // Example: "  1444 " gives 1444, while "0", "70000" or "abc" fall back to 1433.
  connection.Port = port && *port > 0 && *port <= 65535 ? *port : 1433;
  connection.Database = Database;
  if (UsesServerAuthentication()) {
    connection.Authentication = "auServer";
    connection.Username = Username;
    connection.Password = Password;
  } else {
    connection.Authentication = "auWindows";
    // Windows authentication clears the user name and password, so credentials loaded earlier do
    // not reach the connection.
    connection.Username.clear();
    connection.Password.clear();
  }
}

void TMsSqlDBLogonOption::SaveToIni(TIniFile& ini, const std::string& section) const {
  TDBLogonOption::SaveToIni(ini, section);
  ini.WriteString(section, "Server", Server);
  ini.WriteString(section, "Port", Port);
  ini.WriteString(section, "Authentication", Authentication);
  // The user name is stored only with server authentication; otherwise an empty value is written
  // over it.
  ini.WriteString(section, "Username", StoresCredentials() ? Username : std::string());
  ini.WriteString(section, "Database", Database);
}

void TMsSqlDBLogonOption::LoadFromIni(const TIniFile& ini, const std::string& section) {
  TDBLogonOption::LoadFromIni(ini, section);
  Server = ini.ReadString(section, "Server", "");
  Port = ini.ReadString(section, "Port", "1433");
  Authentication = ini.ReadString(section, "Authentication", "");
  Username = ini.ReadString(section, "Username", "");
  Database = ini.ReadString(section, "Database", "");
}

void TMsSqlDBLogonOption::SaveValuesToRegistry(TSettingsStore& store, const std::string& key) const {
  TDBLogonOption::SaveValuesToRegistry(store, key);
  store.WriteValue(key, "Server", Server);
  store.WriteValue(key, "Port", Port);
  store.WriteValue(key, "Authentication", Authentication);
  store.WriteValue(key, "Username", StoresCredentials() ? Username : std::string());
  store.WriteValue(key, "Database", Database);
}

void TMsSqlDBLogonOption::LoadValuesFromRegistry(TSettingsStore& store, const std::string& key) {
  TDBLogonOption::LoadValuesFromRegistry(store, key);
  Server = store.ReadString(key, "Server");
  Port = store.ReadString(key, "Port");
  Authentication = store.ReadString(key, "Authentication");
  Username = store.ReadString(key, "Username");
  Database = store.ReadString(key, "Database");
}

}  // namespace rowspill
