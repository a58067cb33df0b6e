// The SSH library (libssh), opened the first time a logon goes through a
// tunnel: runs that connect directly do not load it and the Kerberos and
// crypto libraries under it.
#pragma once

#include <libssh/libssh.h>

#include "base/LazyLibrary.h"

namespace rowspill {

#define ROWSPILL_SSH_FUNCTIONS(X)                                                                          \
  X(ssh_new) X(ssh_free) X(ssh_options_set) X(ssh_connect) X(ssh_disconnect) X(ssh_is_connected)           \
  X(ssh_get_error) X(ssh_get_fd) X(ssh_userauth_password) X(ssh_userauth_publickey)                        \
  X(ssh_pki_import_privkey_file) X(ssh_pki_export_pubkey_base64) X(ssh_key_free) X(ssh_key_type)           \
  X(ssh_key_type_to_char) X(ssh_get_server_publickey) X(ssh_get_publickey_hash) X(ssh_get_fingerprint_hash) \
  X(ssh_clean_pubkey_hash) X(ssh_string_free_char) X(ssh_session_is_known_server)                          \
  X(ssh_session_update_known_hosts)                                                                         \
  X(ssh_channel_new) X(ssh_channel_free) X(ssh_channel_open_forward) X(ssh_channel_close)                   \
  X(ssh_channel_send_eof) X(ssh_channel_is_open) X(ssh_channel_is_closed) X(ssh_channel_is_eof)             \
  X(ssh_channel_poll) X(ssh_channel_read_nonblocking) X(ssh_channel_write) X(ssh_channel_window_size)

ROWSPILL_LAZY_LIBRARY(TSshApi, Ssh, ROWSPILL_SSH_FUNCTIONS)

}  // namespace rowspill
