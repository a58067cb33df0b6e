#include "odbc/StallGuard.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace rowspill::odbc {

namespace {

using TClock = std::chrono::steady_clock;

// One armed wait at a time (the program reads on one thread); the watcher
// keeps the current one and whether it fired.
//
// Arming happens around every fetch, so it must not wake the watcher: the
// watcher sleeps until the deadline it last saw and, when it wakes, looks
// at the current arming again. Only a watcher with nothing to watch, or
// one whose sleep would end after the new deadline, is woken.
class TWatcher {
 public:
  static TWatcher& Instance() {
    // Never destroyed: the thread outlives static destruction safely.
    static TWatcher* watcher = new TWatcher();
    return *watcher;
  }

  uint64_t Arm(int fd, int seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++ticket_;
    fd_ = fd;
    deadline_ = TClock::now() + std::chrono::seconds(seconds);
    armed_ = true;
    fired_ = false;
    if (idle_ || deadline_ < sleepUntil_) wake_.notify_all();
    return ticket_;
  }

  // Returns whether the wait of `ticket` fired.
  bool Disarm(uint64_t ticket) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ticket != ticket_) return false;
    armed_ = false;
    return fired_;
  }

 private:
  TWatcher() { std::thread([this] { Run(); }).detach(); }

  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (!armed_) {
        idle_ = true;
        wake_.wait(lock);
        idle_ = false;
        continue;
      }
      sleepUntil_ = deadline_;
      wake_.wait_until(lock, sleepUntil_);
      sleepUntil_ = TClock::time_point::max();
      // Whatever is armed now (perhaps a later wait than the one slept
      // for) fires only once its own deadline has passed.
      if (armed_ && !fired_ && TClock::now() >= deadline_) {
        ::shutdown(fd_, SHUT_RDWR);
        fired_ = true;
        armed_ = false;
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  uint64_t ticket_ = 0;
  int fd_ = -1;
  TClock::time_point deadline_;
  TClock::time_point sleepUntil_ = TClock::time_point::max();
  bool idle_ = false;
  bool armed_ = false;
  bool fired_ = false;
};

}  // namespace

TStallGuard::TStallGuard(int socketFd, int seconds) {
  if (socketFd >= 0 && seconds > 0) ticket_ = TWatcher::Instance().Arm(socketFd, seconds);
}

TStallGuard::~TStallGuard() { Disarm(); }

void TStallGuard::Disarm() {
  if (ticket_ == 0) return;
  fired_ = TWatcher::Instance().Disarm(ticket_) || fired_;
  ticket_ = 0;
}

std::set<int> OpenSockets() {
  std::set<int> fds;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return fds;
  while (dirent* e = ::readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(e->d_name, &end, 10);
    if (end == e->d_name || *end != '\0') continue;
    struct stat st {};
    if (::fstat(static_cast<int>(fd), &st) == 0 && S_ISSOCK(st.st_mode)) fds.insert(static_cast<int>(fd));
  }
  ::closedir(dir);
  return fds;
}

}  // namespace rowspill::odbc
