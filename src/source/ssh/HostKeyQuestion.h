// The question put to the user when an SSH server shows a host key that the
// known-hosts file does not hold yet. Interactive only: the desktop program
// installs an asker before its run starts and removes it after; a
// command-line run installs none, and an unknown key then fails the logon.
// Set and called on the thread that logs on.
#pragma once

#include <functional>
#include <string>

namespace rowspill {

struct TSSHHostKeyQuestion {
  std::string Host;
  int Port = 22;
  std::string KeyType;      // "ssh-ed25519", "ecdsa-sha2-nistp256", "ssh-rsa", ...
  std::string Fingerprint;  // "SHA256:" + base64
  int Bits = 0;             // 0 when the key type does not tell
  // The whole question, lines separated by "\r\n".
  std::string Text;
};

// Returns true when the user accepts the key.
using TSSHHostKeyAsker = std::function<bool(const TSSHHostKeyQuestion&)>;

void SetSSHHostKeyAsker(TSSHHostKeyAsker asker);
// Empty when none is installed.
const TSSHHostKeyAsker& SSHHostKeyAsker();

}  // namespace rowspill
