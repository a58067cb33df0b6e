// Checks an SSH server's host key against a known-hosts file (OpenSSH
// format, entries "[host]:port" for ports other than 22). A stored key
// that matches passes; a stored key that differs, or a key of another type
// stored for the host, is refused; an unknown key is put to the installed
// asker and stored when accepted, and refused when there is no asker or
// the user declines. Every refusal raises EConvertError with the reason.
#pragma once

#include <libssh/libssh.h>

#include <string>

#include "source/ssh/HostKeyQuestion.h"

namespace rowspill {

// REQUIRES: the session is connected and was given the known-hosts file as
// SSH_OPTIONS_KNOWNHOSTS.
void VerifySSHHostKey(ssh_session session, const std::string& host, int port, const std::string& knownHostsFile);

// Type, SHA256 fingerprint and bit length of a public key.
TSSHHostKeyQuestion DescribeSSHKey(ssh_key key);

}  // namespace rowspill
