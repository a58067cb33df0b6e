// The millisecond tick counter the status and the monitors time work with,
// and the "hh:mm:ss" form in which durations are shown.
#pragma once

#include <string>

namespace rowspill {

// Milliseconds of a monotonic clock (steady_clock), as floating point.
double NowTick();

// Replaces the clock (tests); nullptr restores steady_clock.
using TTickFunction = double (*)();
void SetTickFunction(TTickFunction function);

// "%.2d:%.2d:%.2d": whole hours, whole minutes of the rest, then the
// remaining seconds rounded to the nearest whole second (59.6 s of rest
// shows as 60). Negative durations show as 00:00:00.
std::string FormatDuration(double milliseconds);

}  // namespace rowspill
