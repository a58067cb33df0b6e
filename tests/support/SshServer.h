// Test fixture that runs a real OpenSSH server (/usr/sbin/sshd) in the
// foreground on a free loopback port, with its own ed25519 host key,
// configuration and authorized keys in a temporary folder: no PAM, no
// strict modes, TCP forwarding allowed, public-key login for the current
// user with ClientKeyFile(), password login for a throw-away user when the
// test runs as root (see AddPasswordUser).
//
// Typical use:
//   if (auto why = SshServer::Unavailable(); !why.empty()) GTEST_SKIP() << why;
//   SshServer sshd;
//   sshd.Start();
//   ... connect to 127.0.0.1:sshd.Port() as sshd.UserName() with sshd.ClientKeyFile()
//
// Lifetime: the destructor kills the server and every process it forked,
// removes a user it created and deletes its folder. Not thread-safe.
// Methods that fail throw std::runtime_error with the reason.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "support/TempDir.h"

namespace rowspill::test {

class SshServer {
 public:
  // Empty when sshd and ssh-keygen are installed; otherwise why not.
  static std::string Unavailable();

  // Makes the host key and two client key pairs (only the first one is
  // authorized).
  SshServer();
  ~SshServer();
  SshServer(const SshServer&) = delete;
  SshServer& operator=(const SshServer&) = delete;

  // Starts sshd and waits until it accepts connections. REQUIRES: stopped.
  void Start();
  // Kills the server and the session processes it forked (SIGKILL), as if
  // the machine's sshd died: open connections drop at once.
  void Kill();
  // Kills only the session processes: open connections drop, new ones are
  // still accepted.
  void DropConnections();
  bool Running() const { return pid_ > 0; }

  std::string HostKeyFile() const { return dir_.File("host_ed25519.pub"); }
  // A public key as a known-hosts line for 127.0.0.1 on Port(): by default
  // the server's own host key.
  std::string KnownHostsLine(const std::string& publicKeyFile = std::string()) const;

  // Creates a local user with this password that may log on with it, when
  // the test runs as root; returns the user name, or empty (and does
  // nothing) when not root or the user cannot be made.
  std::string AddPasswordUser(const std::string& password);

  uint16_t Port() const { return port_; }
  std::string UserName() const;
  std::string ClientKeyFile() const { return dir_.File("client_key"); }
  std::string OtherKeyFile() const { return dir_.File("other_key"); }
  // sshd's own log, for failure messages.
  std::string Log() const;

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  uint16_t port_ = 0;
  std::string passwordUser_;
};

}  // namespace rowspill::test
