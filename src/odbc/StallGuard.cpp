#include "odbc/StallGuard.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace rowspill::odbc {

namespace {

using TClock = std::chrono::steady_clock;

// The armed waits of every reading thread (parallel exports read on several
// connections at once), each with its own socket and deadline.
//
// Arming happens around every fetch, so it must not wake the watcher: the
// watcher sleeps until the earliest deadline it last saw and, when it
// wakes, looks at the armed waits again. Only a watcher with nothing to
// watch, or one whose sleep would end after the new deadline, is woken.
class TWatcher {
 public:
  static TWatcher& Instance() {
    // Never destroyed: the thread outlives static destruction safely.
    static TWatcher* watcher = new TWatcher();
    return *watcher;
  }

  uint64_t Arm(int fd, int seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint64_t ticket = ++ticket_;
    const TClock::time_point deadline = TClock::now() + std::chrono::seconds(seconds);
    waits_.emplace(ticket, TWait{fd, deadline, false});
    if (idle_ || deadline < sleepUntil_) wake_.notify_all();
    return ticket;
  }

  // Returns whether the wait of `ticket` fired.
  bool Disarm(uint64_t ticket) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = waits_.find(ticket);
    if (it == waits_.end()) return false;
    const bool fired = it->second.Fired;
    waits_.erase(it);
    return fired;
  }

 private:
  struct TWait {
    int Fd;
    TClock::time_point Deadline;
    bool Fired;
  };

  TWatcher() { std::thread([this] { Run(); }).detach(); }

  // The earliest deadline of a wait that has not fired; max() when none.
  TClock::time_point NextDeadline() const {
    TClock::time_point next = TClock::time_point::max();
    for (const auto& [ticket, wait] : waits_)
      if (!wait.Fired && wait.Deadline < next) next = wait.Deadline;
    return next;
  }

  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      const TClock::time_point next = NextDeadline();
      if (next == TClock::time_point::max()) {
        idle_ = true;
        wake_.wait(lock);
        idle_ = false;
        continue;
      }
      sleepUntil_ = next;
      wake_.wait_until(lock, sleepUntil_);
      sleepUntil_ = TClock::time_point::max();
      // Whatever is armed now fires only once its own deadline has passed.
      const TClock::time_point now = TClock::now();
      for (auto& [ticket, wait] : waits_) {
        if (wait.Fired || now < wait.Deadline) continue;
        ::shutdown(wait.Fd, SHUT_RDWR);
        wait.Fired = true;
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  uint64_t ticket_ = 0;
  std::map<uint64_t, TWait> waits_;
  TClock::time_point sleepUntil_ = TClock::time_point::max();
  bool idle_ = false;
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
