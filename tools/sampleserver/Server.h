// The listening socket and the connection threads: one TSession per
// accepted connection on a thread of its own. Run returns after Stop is
// called (from a signal handler through a self-pipe), once every session
// thread has ended.
#pragma once

#include <atomic>
#include <list>
#include <mutex>
#include <string>
#include <thread>

#include "ServerOptions.h"

namespace rowspill::sampleserver {

class TServer {
 public:
  explicit TServer(TServerOptions options);
  ~TServer();
  TServer(const TServer&) = delete;
  TServer& operator=(const TServer&) = delete;

  // Binds and listens; returns the bound port. Throws std::runtime_error.
  uint16_t Listen();
  // Accepts connections until Stop. Returns when all sessions ended.
  void Run();
  // Async-signal-safe.
  void Stop();

 private:
  struct TConnection {
    std::thread Thread;
    int Fd = -1;
    std::atomic<bool> Finished{false};
  };
  void ReapFinished();

  TServerOptions options_;
  int listenFd_ = -1;
  int wakeFds_[2] = {-1, -1};
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::list<TConnection> connections_;
  uint16_t nextSpid_ = 51;
};

}  // namespace rowspill::sampleserver
