// A monotonic clock read for the price of a memory load
// (CLOCK_MONOTONIC_COARSE, a few milliseconds of resolution), for code that
// looks at the time once per row. Same origin as std::chrono::steady_clock.
#pragma once

#include <time.h>

#include <cstdint>

namespace rowspill {

inline int64_t CoarseNowNs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace rowspill
