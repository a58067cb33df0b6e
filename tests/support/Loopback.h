// Plain TCP sockets on 127.0.0.1 for tests: listeners, clients, ports.
#pragma once

namespace rowspill::test {

// A socket listening on 127.0.0.1:port (0 = any free port); -1 when the
// port is taken. The caller closes it.
int ListenOnLoopback(int port);
// A socket connected to 127.0.0.1:port; -1 when nothing accepts there.
int ConnectToLoopback(int port);
// The local port a socket is bound to.
int LocalPortOf(int fd);

}  // namespace rowspill::test
