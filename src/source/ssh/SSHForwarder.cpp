#include "source/ssh/SSHForwarder.h"
#include "source/ssh/SshApi.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace rowspill {

namespace {

constexpr size_t kChunk = 32 * 1024;
// Data libssh has already taken off the socket does not wake poll(): while
// connections are open the loop looks at the channels this often anyway.
constexpr int kBusyPollMs = 20;
constexpr int kIdlePollMs = 1000;

bool WouldBlock(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINTR; }

}  // namespace

TSSHForwarder::TSSHForwarder(ssh_session session, int listenFd, std::string destHost, int destPort,
                             ssh_channel firstChannel)
    : session_(session), listenFd_(listenFd), destHost_(std::move(destHost)), destPort_(destPort),
      spare_(firstChannel) {
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  thread_ = std::thread([this] { Run(); });
}

TSSHForwarder::~TSSHForwarder() {
  uint64_t one = 1;
  if (wakeFd_ >= 0) (void)!::write(wakeFd_, &one, sizeof one);
  if (thread_.joinable()) thread_.join();
  // The thread has ended: the session is ours again.
  for (auto& link : links_) CloseLink(link);
  links_.clear();
  if (spare_ != nullptr) {
    Ssh().ssh_channel_close(spare_);
    Ssh().ssh_channel_free(spare_);
  }
  if (listenFd_ >= 0) ::close(listenFd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
  Ssh().ssh_disconnect(session_);
  Ssh().ssh_free(session_);
}

std::string TSSHForwarder::Failure() const {
  std::lock_guard<std::mutex> guard(failureLock_);
  return failure_;
}

void TSSHForwarder::SetFailure(const std::string& text) {
  std::lock_guard<std::mutex> guard(failureLock_);
  failure_ = text;
}

void TSSHForwarder::Run() {
  std::vector<char> buffer(kChunk);
  std::vector<pollfd> fds;
  const int sshFd = Ssh().ssh_get_fd(session_);
  for (;;) {
    fds.clear();
    fds.push_back({wakeFd_, POLLIN, 0});
    fds.push_back({listenFd_, POLLIN, 0});
    // Without open channels nothing would read the SSH socket, so only its
    // closing is watched; libssh reads whatever waits there once a channel
    // is in use again.
    fds.push_back({sshFd, static_cast<short>(links_.empty() ? POLLRDHUP : (POLLIN | POLLRDHUP)), 0});
    for (const auto& link : links_) {
      short events = 0;
      if (!link.LocalEof && link.ToRemote.empty()) events |= POLLIN;
      if (!link.ToLocal.empty()) events |= POLLOUT;
      fds.push_back({link.Fd, events, 0});
    }
    int ready = ::poll(fds.data(), fds.size(), links_.empty() ? kIdlePollMs : kBusyPollMs);
    if (ready < 0 && errno != EINTR) {
      SetFailure(std::string("The SSH tunnel stopped: ") + std::strerror(errno));
      break;
    }
    if (fds[0].revents != 0) break;
    if (links_.empty() && (fds[2].revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
      SetFailure("The SSH server closed the connection.");
      break;
    }
    for (size_t i = 0; i < links_.size(); ++i) {
      TLink& link = links_[i];
      short revents = fds[3 + i].revents;
      if ((revents & POLLERR) != 0) link.Broken = true;
      if ((revents & (POLLIN | POLLHUP)) != 0 && !link.LocalEof && link.ToRemote.empty()) FromLocal(link, buffer);
      if ((revents & POLLOUT) != 0) FlushToLocal(link);
    }
    for (auto& link : links_) {
      if (!link.Broken) FlushToRemote(link);
      if (!link.Broken) ToLocal(link, buffer);
    }
    if (Ssh().ssh_is_connected(session_) == 0) {
      SetFailure(std::string("The SSH connection was lost: ") + Ssh().ssh_get_error(session_));
      break;
    }
    if ((fds[1].revents & POLLIN) != 0) Accept();
    for (auto it = links_.begin(); it != links_.end();) {
      bool done = it->Broken || (it->EofSent && it->RemoteEof && it->ToLocal.empty());
      if (done) {
        CloseLink(*it);
        it = links_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Whatever ended the loop, the clients must see their links end rather
  // than wait on them; a closed listener makes new connections fail at once.
  for (auto& link : links_) CloseLink(link);
  links_.clear();
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    listenFd_ = -1;
  }
  alive_.store(false);
}

void TSSHForwarder::Accept() {
  sockaddr_in peer{};
  socklen_t len = sizeof peer;
  int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

  ssh_channel channel = spare_;
  spare_ = nullptr;
  // The forward opened while logging on may have been closed by the far end
  // in the meantime.
  if (channel != nullptr && (Ssh().ssh_channel_is_open(channel) == 0 || Ssh().ssh_channel_is_eof(channel) != 0)) {
    Ssh().ssh_channel_free(channel);
    channel = nullptr;
  }
  if (channel == nullptr) {
    channel = Ssh().ssh_channel_new(session_);
    if (channel == nullptr || Ssh().ssh_channel_open_forward(channel, destHost_.c_str(), destPort_, "127.0.0.1",
                                                       ntohs(peer.sin_port)) != SSH_OK) {
      SetFailure("Cannot open the forward to " + destHost_ + ":" + std::to_string(destPort_) + ": " +
                 Ssh().ssh_get_error(session_));
      if (channel != nullptr) Ssh().ssh_channel_free(channel);
      ::close(fd);
      return;
    }
  }
  TLink link;
  link.Fd = fd;
  link.Channel = channel;
  links_.push_back(std::move(link));
}

void TSSHForwarder::FromLocal(TLink& link, std::vector<char>& buffer) {
  ssize_t n = ::recv(link.Fd, buffer.data(), buffer.size(), 0);
  if (n > 0)
    link.ToRemote.assign(buffer.data(), static_cast<size_t>(n));
  else if (n == 0)
    link.LocalEof = true;
  else if (!WouldBlock(errno))
    link.Broken = true;
}

void TSSHForwarder::FlushToRemote(TLink& link) {
  // Never write more than the channel window holds: a write that waited for
  // the window would stop this thread from reading the other direction,
  // and a peer that waits for its output to be read would never open it.
  while (!link.ToRemote.empty()) {
    uint32_t window = Ssh().ssh_channel_window_size(link.Channel);
    if (window == 0) {
      // Takes in pending packets, window adjustments among them.
      if (Ssh().ssh_channel_poll(link.Channel, 0) == SSH_ERROR) link.Broken = true;
      window = Ssh().ssh_channel_window_size(link.Channel);
      if (window == 0) return;
    }
    uint32_t n = static_cast<uint32_t>(std::min<size_t>(link.ToRemote.size(), window));
    int written = Ssh().ssh_channel_write(link.Channel, link.ToRemote.data(), n);
    if (written <= 0) {
      link.Broken = true;
      return;
    }
    link.ToRemote.erase(0, static_cast<size_t>(written));
  }
  if (link.LocalEof && !link.EofSent) {
    Ssh().ssh_channel_send_eof(link.Channel);
    link.EofSent = true;
  }
}

void TSSHForwarder::ToLocal(TLink& link, std::vector<char>& buffer) {
  // Only read more from the channel once the local client has taken what
  // came before: a slow client then holds back the SSH window, not memory.
  while (link.ToLocal.empty()) {
    int n = Ssh().ssh_channel_read_nonblocking(link.Channel, buffer.data(), static_cast<uint32_t>(buffer.size()), 0);
    if (n > 0) {
      link.ToLocal.assign(buffer.data(), static_cast<size_t>(n));
      FlushToLocal(link);
      if (link.Broken) return;
    } else if (n == 0) {
      if (Ssh().ssh_channel_is_eof(link.Channel) != 0 || Ssh().ssh_channel_is_closed(link.Channel) != 0) link.RemoteEof = true;
      break;
    } else {
      link.Broken = true;
      return;
    }
  }
  if (link.RemoteEof && link.ToLocal.empty() && !link.LocalShut) {
    ::shutdown(link.Fd, SHUT_WR);
    link.LocalShut = true;
  }
}

void TSSHForwarder::FlushToLocal(TLink& link) {
  while (!link.ToLocal.empty()) {
    ssize_t sent = ::send(link.Fd, link.ToLocal.data(), link.ToLocal.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      link.ToLocal.erase(0, static_cast<size_t>(sent));
    } else if (sent < 0 && WouldBlock(errno)) {
      return;
    } else {
      link.Broken = true;
      link.ToLocal.clear();
      return;
    }
  }
}

void TSSHForwarder::CloseLink(TLink& link) {
  if (link.Fd >= 0) ::close(link.Fd);
  link.Fd = -1;
  if (link.Channel != nullptr) {
    if (Ssh().ssh_channel_is_closed(link.Channel) == 0) Ssh().ssh_channel_close(link.Channel);
    Ssh().ssh_channel_free(link.Channel);
    link.Channel = nullptr;
  }
}

}  // namespace rowspill
