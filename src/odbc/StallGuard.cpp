#include "odbc/StallGuard.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/CoarseClock.h"

namespace rowspill::odbc {

namespace {

// One wait per reading thread: a thread arms and disarms around every fetch
// (once per row of a table with a long column), so that must cost a few
// atomic stores, no lock and no allocation. Deadlines are nanoseconds of
// the coarse monotonic clock: its few milliseconds of resolution do not
// matter for a limit counted in seconds.
struct TSlot {
  static constexpr int64_t kIdle = 0;
  static constexpr int64_t kFiring = -1;  // the watcher took it and shuts the socket down
  static constexpr int64_t kFired = -2;   // the socket is shut down
  std::atomic<int64_t> Deadline{kIdle};
  std::atomic<int> Fd{-1};
};

// The armed waits of every reading thread (parallel exports read on several
// connections at once), each with its own socket and deadline. The watcher
// sleeps until the earliest deadline it saw and looks again; arming wakes it
// only when it sleeps with nothing to watch or until a later time.
class TWatcher {
 public:
  static TWatcher& Instance() {
    // Never destroyed: the thread outlives static destruction safely.
    static TWatcher* watcher = new TWatcher();
    return *watcher;
  }

  TSlot& ThreadSlot() {
    // Registered on a thread's first wait, removed when the thread ends.
    struct THolder {
      TSlot Slot;
      THolder() { Instance().Add(&Slot); }
      ~THolder() { Instance().Remove(&Slot); }
    };
    thread_local THolder holder;
    return holder.Slot;
  }

  void Arm(TSlot& slot, int fd, int seconds) {
    slot.Fd.store(fd, std::memory_order_relaxed);
    const int64_t deadline = CoarseNowNs() + static_cast<int64_t>(seconds) * 1000000000;
    slot.Deadline.store(deadline);
    // Sequentially consistent with the watcher's own store and load: either
    // it sees this deadline when it looks again, or this sees it idle.
    if (idle_.load() || deadline < sleepUntil_.load()) {
      std::lock_guard<std::mutex> lock(mutex_);
      wake_.notify_all();
    }
  }

  // Returns whether the wait fired. A wait the watcher is firing is waited
  // for: the caller may close the connection next, and its descriptor must
  // not be reused before the watcher's shutdown.
  bool Disarm(TSlot& slot) {
    int64_t state = slot.Deadline.load();
    for (;;) {
      if (state == TSlot::kFiring) {
        std::this_thread::yield();
        state = slot.Deadline.load();
        continue;
      }
      if (slot.Deadline.compare_exchange_weak(state, TSlot::kIdle)) return state == TSlot::kFired;
    }
  }

 private:
  TWatcher() { std::thread([this] { Run(); }).detach(); }

  void Add(TSlot* slot) {
    std::lock_guard<std::mutex> lock(mutex_);
    slots_.push_back(slot);
  }
  void Remove(TSlot* slot) {
    std::lock_guard<std::mutex> lock(mutex_);
    slots_.erase(std::remove(slots_.begin(), slots_.end(), slot), slots_.end());
  }

  // Fires what has passed its deadline; returns the earliest deadline still
  // ahead, or max() when nothing is armed. Under mutex_.
  int64_t Sweep() {
    const int64_t now = CoarseNowNs();
    int64_t next = std::numeric_limits<int64_t>::max();
    for (TSlot* slot : slots_) {
      int64_t deadline = slot->Deadline.load();
      if (deadline <= TSlot::kIdle) continue;
      if (now < deadline) {
        next = std::min(next, deadline);
        continue;
      }
      // Only a wait still armed is fired: a thread that disarmed meanwhile
      // keeps its socket.
      if (slot->Deadline.compare_exchange_strong(deadline, TSlot::kFiring)) {
        ::shutdown(slot->Fd.load(std::memory_order_relaxed), SHUT_RDWR);
        slot->Deadline.store(TSlot::kFired);
      }
    }
    return next;
  }

  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      int64_t next = Sweep();
      if (next == std::numeric_limits<int64_t>::max()) {
        idle_.store(true);
        // A thread that armed before seeing the flag is found here.
        next = Sweep();
        if (next == std::numeric_limits<int64_t>::max()) wake_.wait(lock);
        idle_.store(false);
        continue;
      }
      sleepUntil_.store(next);
      // A few milliseconds late, so the coarse clock has passed the deadline.
      wake_.wait_until(lock, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(next + 5000000)));
      sleepUntil_.store(std::numeric_limits<int64_t>::max());
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<TSlot*> slots_;
  std::atomic<bool> idle_{false};
  std::atomic<int64_t> sleepUntil_{std::numeric_limits<int64_t>::max()};
};

}  // namespace

TStallGuard::TStallGuard(int socketFd, int seconds) {
  if (socketFd < 0 || seconds <= 0) return;
  TWatcher& watcher = TWatcher::Instance();
  slot_ = &watcher.ThreadSlot();
  watcher.Arm(*static_cast<TSlot*>(slot_), socketFd, seconds);
}

TStallGuard::~TStallGuard() { Disarm(); }

void TStallGuard::Disarm() {
  if (slot_ == nullptr) return;
  fired_ = TWatcher::Instance().Disarm(*static_cast<TSlot*>(slot_)) || fired_;
  slot_ = nullptr;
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
