// TSSHConnection: the SSH tunnel of a logon, over libssh.
//
// Open connects to Host:Port on the calling thread (15 s time-out), checks
// the server's host key against "known_hosts" in the product's data folder
// (see HostKeyCheck.h), signs on as User with Password, or with the private
// key KeyFile when one is set (Password is then the key's passphrase),
// listens on 127.0.0.1:LocalPort (the first free port from LocalPort on,
// at most 20 tried) and opens a first forward to RemotePort on Host as the
// SSH server names itself. A forwarding thread then owns the SSH session
// and relays every connection accepted on the local port through a channel
// of its own; the logon thread can block in database calls meanwhile.
//
// Open, Close and the settings belong to the thread that logs on. Every
// failure of Open raises EConvertError with the reason and leaves the
// tunnel closed. LocalPort keeps its value between tunnels and only grows.
#pragma once

#include <memory>
#include <string>

#include "source/SSHTunnel.h"

namespace rowspill {

class TSSHForwarder;

class TSSHConnection : public TSSHTunnel {
 public:
  static constexpr int FirstLocalPort = 4217;
  static constexpr int PortAttempts = 20;
  static constexpr int TimeoutSeconds = 15;

  TSSHConnection();
  ~TSSHConnection() override;

  std::string Host;
  int Port = 22;
  std::string User;
  // "Password", or "PublicKey" when a key file is set.
  std::string AuthKind = "Password";
  std::string Password;
  std::string KeyFile;
  int LocalPortNumber = FirstLocalPort;
  int RemotePort = 0;

  void ApplyOption(const TSSHConnectionOption& option) override;
  void LoadOption(TSSHConnectionOption& option) const override;
  void SetRemotePort(int port) override { RemotePort = port; }
  void Open() override;
  // Ends the forwarding; a broken session's reason goes to the "Global" log.
  void Close() override;
  bool IsOpen() const override;
  int LocalPort() const override { return LocalPortNumber; }

 private:
  // Binds and listens on the first free local port; raises the "bing listen
  // port error." message after the 20th taken port.
  int ListenOnLocalPort();

  std::unique_ptr<TSSHForwarder> forwarder_;
};

}  // namespace rowspill
