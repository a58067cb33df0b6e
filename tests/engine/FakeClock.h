// A tick counter the test moves by hand, installed for the test's lifetime.
#pragma once

#include "engine/Ticks.h"

namespace rowspill::test {

class FakeClock {
 public:
  FakeClock() {
    Now() = 1000000.0;
    SetTickFunction(&Tick);
  }
  ~FakeClock() { SetTickFunction(nullptr); }
  void Advance(double ms) { Now() += ms; }

 private:
  static double& Now() {
    static double now = 0;
    return now;
  }
  static double Tick() { return Now(); }
};

}  // namespace rowspill::test
