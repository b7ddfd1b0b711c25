// transfer/support/ProcessorClock.cpp
#include "transfer/support/ProcessorClock.h"

#include <iostream>

namespace {
constexpr std::clock_t kNoClock = static_cast<std::clock_t>(-1);
}  // namespace

// A function-local static, so a reader stored through this reference is the one every later
// startClock and elapsedSeconds call uses.
ClockReader& processorClock() {
  static ClockReader reader = &std::clock;
  return reader;
}

std::clock_t startClock(bool on) {
  if (!on) return kNoClock;
  const std::clock_t now = processorClock()();
  if (now == kNoClock) std::cerr << "Sorry, no clock" << std::endl;
  return now;
}

bool elapsedSeconds(std::clock_t started, double& seconds) {
  if (started == kNoClock) return false;
  const std::clock_t now = processorClock()();
  if (now == kNoClock) {
    std::cerr << "Sorry, clock overflow " << std::endl;
    return false;
  }
  // For example, 250000 ticks with CLOCKS_PER_SEC at 1000000 gives 0.25 seconds.
  seconds = static_cast<double>(now - started) / CLOCKS_PER_SEC;
  return true;
}
