// TSSHConnectionOption: the SSH settings that travel with a logon (host,
// port, user, password or private-key file), stored beside the logon's own
// values when the logon uses SSH. TSSHTunnel: what the logon needs of an
// SSH tunnel; TSSHConnection (source/ssh/) implements it over libssh.
#pragma once

#include <memory>
#include <string>

namespace rowspill {

class TIniFile;
class TSettingsStore;

class TSSHConnectionOption {
 public:
  std::string SSHHost;
  int SSHPort = 22;
  std::string SSHUserName;
  bool SSHSavePassword = false;
  std::string SSHPassword;  // clear text in memory
  bool SSHPasswordEncrypted = false;
  // A private-key file: when set, the tunnel signs on with that key and
  // SSHPassword is the key's passphrase (empty for a key without one).
  std::string SSHKeyFile;

  // Session-file keys (booleans "1"/"0"); the password is written scrambled
  // whenever it is not empty.
  void SaveToIni(TIniFile& ini, const std::string& section) const;
  void LoadFromIni(const TIniFile& ini, const std::string& section);
  // Values of a recent-logon key; the password only when SSHSavePassword.
  void SaveToRegistry(TSettingsStore& store, const std::string& keyPath) const;
  void LoadFromRegistry(TSettingsStore& store, const std::string& keyPath);
};

class TSSHTunnel {
 public:
  virtual ~TSSHTunnel() = default;
  // Host, port, user and password from and to the settings.
  virtual void ApplyOption(const TSSHConnectionOption& option) = 0;
  virtual void LoadOption(TSSHConnectionOption& option) const = 0;
  // The database port on the SSH server's host.
  virtual void SetRemotePort(int port) = 0;
  // Connects and starts forwarding 127.0.0.1:LocalPort() to the remote port.
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  virtual int LocalPort() const = 0;
};

// A new, closed tunnel of the SSH client library.
std::unique_ptr<TSSHTunnel> NewSSHTunnel();

}  // namespace rowspill
