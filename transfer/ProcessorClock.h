// transfer/ProcessorClock.h
#pragma once

#include <ctime>

// The processor clock that times translations (std::clock unless replaced).
// A reading of (std::clock_t)-1 means the clock is not available; timing is
// then skipped with a message, and translation goes on.
using ClockReader = std::clock_t (*)();
ClockReader& processorClock();
