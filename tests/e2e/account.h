#pragma once

// The program's own account of its beat, as its side of the machine tells
// it on its standard output or error:
//
// - the Linux program, through a preloaded library (timer_start_report.c):
//   each arming of a timer, stamped just before the call, and each read of
//   its expirations, stamped just after, with the kernel's count;
// - the Windows program, through the probe: each arming, stamped just
//   before the call, and each tick, stamped just before the program serves
//   it, with the colours the lamps have after it; both name their timer.
//
// The beat timer is the first armed for 1000 ms; the account keeps only its
// armings and ticks.

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/lamps.h"

namespace e2e {

// The library that reports the Linux program's timers, when preloaded, and
// the environment that preloads it (the sanitizers' runtime then lets
// another library come first).
std::map<std::string, std::string> PreloadEnvironment(const std::string& library);

// How far CLOCK_MONOTONIC (the test's clock) stands ahead of
// CLOCK_MONOTONIC_RAW (Wine's performance counter) now, in nanoseconds.
long long MonotonicAheadOfRaw();
// A stamp of Wine's performance counter, `frequency` steps a second (1 to
// 10^9), on the test's clock; nothing for a stamp more than 10^9 s from
// the clock's start, which no run of the machine reaches.
std::optional<Clock::time_point> WineCounterOnTestsClock(long long counter, long long frequency,
                                                         long long rawAhead);

struct Arming {
  Clock::time_point at;
  double periodMs = 0;
};

struct Tick {
  Clock::time_point at;
  // Deadlines the tick stands for: the kernel's count on Linux, where more
  // than one means they merged because the program was served late; 1
  // under Wine, whose timer tells no count.
  std::uint64_t expirations = 1;
  // What the program lit: as it reports (Wine), or, where it reports no
  // colours (Linux), what the beat makes of the ticks in turn.
  Lamps lamps;
};

struct Account {
  std::vector<Arming> armings;  // the beat timer's, the first for 1000 ms
  std::vector<Tick> ticks;      // in order
  bool counted = false;         // the ticks carry the kernel's counts
  std::string fault;            // why there is no account; empty where there is
};

// The account in `output`. Every stamp must lie between `started`, taken
// before the program started, and `read`, taken once its output was read:
// one outside them is on a clock other than the test's. Only whole lines
// count: the last may still be being written. A line of the report that
// cannot be read is a fault.
Account ReadAccount(const std::string& output, Clock::time_point started, Clock::time_point read);

}  // namespace e2e
