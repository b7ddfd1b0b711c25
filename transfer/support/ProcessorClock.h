// transfer/support/ProcessorClock.h
#pragma once

#include <ctime>

// The processor clock that times translations (std::clock unless replaced).
// A reading of (std::clock_t)-1 means the clock is not available; timing is
// then skipped with a message, and translation goes on.
using ClockReader = std::clock_t (*)();
ClockReader& processorClock();

// Reads the clock when timing is `on`; -1 when it is off or the clock cannot
// be read ("Sorry, no clock" on the error stream).
std::clock_t startClock(bool on);
// Processor seconds since `started` (a reading of startClock); false when
// there is no start or the clock cannot be read now ("Sorry, clock overflow ").
bool elapsedSeconds(std::clock_t started, double& seconds);
