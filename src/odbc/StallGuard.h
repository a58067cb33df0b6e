// Detects a server that stops sending in the middle of a result. The ODBC
// driver applies its query time-out only from the start of a statement, so
// it cannot limit the wait for the next rows without limiting the first
// answer of a long query too. A guard is armed around each wait for more
// rows of a streaming result; when the wait passes the limit, a watcher
// thread shuts the connection's socket down, which makes the driver's read
// fail at once, and the guard reports that it fired.
//
// The socket stays open (the driver still owns and closes it), so its
// descriptor cannot be reused while the guard is armed. The watcher thread
// is the process's one, started on first use; it watches the guards of
// every thread at once.
#pragma once

#include <cstdint>
#include <set>

namespace rowspill::odbc {

class TStallGuard {
 public:
  // Arms for `seconds` (no guard when seconds <= 0 or socketFd < 0).
  TStallGuard(int socketFd, int seconds);
  ~TStallGuard();
  TStallGuard(const TStallGuard&) = delete;
  TStallGuard& operator=(const TStallGuard&) = delete;

  // Whether the limit passed and the socket was shut down.
  bool Fired() const { return fired_; }
  // Ends the guard now (the wait is over); Fired() is final afterwards.
  void Disarm();

 private:
  void* slot_ = nullptr;  // the thread's wait while armed
  bool fired_ = false;
};

// The descriptors of the process's open sockets, so a connection can find
// the one its driver opened.
std::set<int> OpenSockets();

}  // namespace rowspill::odbc
