// The desktop program's answer to an SSH server's unknown host key: a
// modal OK/Cancel question over the active window. Installed as the SSH
// host-key asker for the interactive run (GuiRunner).
#pragma once

#include "source/ssh/HostKeyQuestion.h"

namespace rowspill {

// True when the user chose OK. Cancel is the default button, so a stray
// Enter does not trust a key.
bool AskSSHHostKey(const TSSHHostKeyQuestion& question);

}  // namespace rowspill
