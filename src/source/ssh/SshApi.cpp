/*
 * Binds the lazily opened libssh entry points to its shared-library name.
 */
#include "source/ssh/SshApi.h"

namespace rowspill {

const TSshApi& Ssh() { return LazyApi<TSshApi>(ROWSPILL_SSH_SONAME, "logons through an SSH tunnel"); }

}  // namespace rowspill
