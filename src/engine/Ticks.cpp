/*
 * Supplies millisecond tick readings and formats millisecond durations as hours:minutes:seconds.
 * The readings come from a steady clock unless SetTickFunction installs a replacement.
 */
#include "engine/Ticks.h"

#include <chrono>
#include <cmath>

#include "base/StrUtils.h"

namespace rowspill {

namespace {

double SteadyTick() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

TTickFunction tickFunction = &SteadyTick;

void PutTwoDigits(std::string& s, long long v) {
  if (v < 10) s += '0';
  s += IntToStr(v);
}

}  // namespace

double NowTick() { return tickFunction(); }

// Passing null restores the steady-clock default.
void SetTickFunction(TTickFunction function) { tickFunction = function ? function : &SteadyTick; }

std::string FormatDuration(double milliseconds) {
  // Negative and NaN inputs both fail the test and format as 00:00:00.
  if (!(milliseconds > 0)) milliseconds = 0;
  const double hours = std::floor(milliseconds / 3600000.0);
  double rest = milliseconds - hours * 3600000.0;
  const double minutes = std::floor(rest / 60000.0);
  rest -= minutes * 60000.0;
  // Round half away from zero, as the display always did.
  const double seconds = std::floor(rest / 1000.0 + 0.5);
  std::string s;
  s.reserve(8);
  // Hours are not wrapped, so 100 hours or more gives three or more digits.
  PutTwoDigits(s, static_cast<long long>(hours));
  s += ':';
  PutTwoDigits(s, static_cast<long long>(minutes));
  s += ':';
  PutTwoDigits(s, static_cast<long long>(seconds));
  return s;
}

}  // namespace rowspill
