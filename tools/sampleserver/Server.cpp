/*
 * Owns the listening socket and one thread per accepted connection, each running a TSession.
 * Listen resolves the host and binds the first usable address. Run then polls the listening socket
 * and the read end of a self-pipe, starts a session thread for each new connection, and joins
 * finished ones on every wakeup. Stop sets stopping_ and writes one byte to the pipe so that poll
 * returns at once. Listen must succeed before Run is called.
 */
#include "Server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "Session.h"

namespace rowspill::sampleserver {

TServer::TServer(TServerOptions options) : options_(std::move(options)) {
  // The self-pipe: Stop writes to wakeFds_[1] and Run polls wakeFds_[0]. Both ends are
  // non-blocking, so Stop never blocks inside a signal handler.
  if (::pipe2(wakeFds_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe failed");
}

TServer::~TServer() {
  if (listenFd_ >= 0) ::close(listenFd_);
  ::close(wakeFds_[0]);
  ::close(wakeFds_[1]);
}

uint16_t TServer::Listen() {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(options_.Port);
  const int rc = ::getaddrinfo(options_.Host.c_str(), port.c_str(), &hints, &found);
  if (rc != 0) throw std::runtime_error("cannot resolve " + options_.Host + ": " + gai_strerror(rc));
  std::string lastError = "no address";
  // Tries each resolved address in order and keeps the first one that binds and listens. lastError
  // holds the most recent failure for the final message.
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 64) == 0) {
      listenFd_ = fd;
      break;
    }
    lastError = std::strerror(errno);
    ::close(fd);
  }
  ::freeaddrinfo(found);
  if (listenFd_ < 0) throw std::runtime_error("cannot listen on " + options_.Host + ":" + port + ": " + lastError);
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &length);
  // The port is read back from the socket, so a requested port 0 returns the port the system
  // picked.
  if (bound.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
}

void TServer::Stop() {
  stopping_.store(true);
  const char c = 1;
  [[maybe_unused]] const ssize_t w = ::write(wakeFds_[1], &c, 1);
}

void TServer::ReapFinished() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = connections_.begin(); it != connections_.end();) {
    if (it->Finished.load()) {
      it->Thread.join();
      it = connections_.erase(it);
    } else {
      ++it;
    }
  }
}

void TServer::Run() {
  while (!stopping_.load()) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
    // The one-second timeout lets finished threads be joined and stopping_ be seen even when no
    // connection arrives.
    const int ready = ::poll(fds, 2, 1000);
    ReapFinished();
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0 || (fds[0].revents & POLLIN) == 0) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::lock_guard<std::mutex> lock(mutex_);
    connections_.emplace_back();
    TConnection& c = connections_.back();
    c.Fd = fd;
    const uint16_t spid = nextSpid_++;
    // Spids run from 51 up to 32000, then start again at 51.
    if (nextSpid_ > 32000) nextSpid_ = 51;
    // The thread keeps a reference to its own list element. std::list leaves that element in place
    // while others are added or erased, and ReapFinished erases it only after the thread has been
    // joined.
    c.Thread = std::thread([this, &c, fd, spid] {
      try {
        TSession session(fd, spid, options_, stopping_);
        session.Run();
      } catch (const std::exception& e) {
        std::cerr << "sampleserver: connection " << spid << ": " << e.what() << "\n";
      } catch (...) {
        std::cerr << "sampleserver: connection " << spid << " ended by an unexpected error\n";
      }
      c.Finished.store(true);
    });
  }
  // Wake every session blocked in a read, then wait for all of them.
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& c : connections_) {
      // Shutting the socket down makes a session's pending read return, so its thread can finish.
      if (!c.Finished.load()) ::shutdown(c.Fd, SHUT_RDWR);
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& c : connections_) c.Thread.join();
  connections_.clear();
}

}  // namespace rowspill::sampleserver
