// TSSHForwarder: the thread that relays local TCP connections through an
// SSH session. It takes over the session, the listening socket and a first
// channel that is already open; from then on only its thread touches them,
// since a libssh session must not be used from two threads. Each connection
// accepted on the listener travels in its own direct-tcpip channel to
// DestHost:DestPort as the SSH server resolves that name.
//
// When the SSH session breaks, every relayed connection and the listener are
// closed at once, so a database client blocked on the tunnel sees the link
// drop instead of waiting. Destroying the forwarder stops the thread, closes
// what is left, and disconnects and frees the session.
//
// Alive and Failure may be called from any thread.
#pragma once

#include <libssh/libssh.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rowspill {

class TSSHForwarder {
 public:
  // Takes ownership of all three. REQUIRES: the session is connected and
  // authenticated, listenFd listens, firstChannel is an open forward to
  // destHost:destPort (it serves the first accepted connection).
  TSSHForwarder(ssh_session session, int listenFd, std::string destHost, int destPort, ssh_channel firstChannel);
  ~TSSHForwarder();
  TSSHForwarder(const TSSHForwarder&) = delete;
  TSSHForwarder& operator=(const TSSHForwarder&) = delete;

  // False once the SSH session has broken.
  bool Alive() const { return alive_.load(); }
  // Why the session broke, or why the last forward could not be opened;
  // empty when nothing went wrong.
  std::string Failure() const;

 private:
  struct TLink {
    int Fd = -1;
    ssh_channel Channel = nullptr;
    std::string ToLocal;     // channel data the local socket has not taken yet
    std::string ToRemote;    // local data the channel window has not taken yet
    bool LocalEof = false;   // the local client stopped sending
    bool EofSent = false;    // ... and the channel was told, after ToRemote
    bool RemoteEof = false;  // the channel reached EOF
    bool LocalShut = false;  // our sending side of the local socket is shut
    bool Broken = false;
  };

  void Run();
  void Accept();
  void FromLocal(TLink& link, std::vector<char>& buffer);
  void ToLocal(TLink& link, std::vector<char>& buffer);
  static void FlushToLocal(TLink& link);
  static void FlushToRemote(TLink& link);
  static void CloseLink(TLink& link);
  void SetFailure(const std::string& text);

  ssh_session session_;
  int listenFd_;
  int wakeFd_ = -1;
  const std::string destHost_;
  const int destPort_;
  ssh_channel spare_;
  std::vector<TLink> links_;

  std::atomic<bool> alive_{true};
  mutable std::mutex failureLock_;
  std::string failure_;
  std::thread thread_;
};

}  // namespace rowspill
