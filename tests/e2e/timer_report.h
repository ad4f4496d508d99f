#pragma once

// When the program under test armed its first timer, as its own side of the
// machine tells it: the library preloaded into the Linux program
// (timer_start_report.c) and the Windows probe each print a line when they
// arm a timer, stamped just before the call. A test measures the first
// period from there, not from when it first sees the window, which a busy
// machine can put off by any amount.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/lamps.h"

namespace e2e {

// The library that reports the Linux program's timers, when preloaded, and
// the environment that preloads it (the sanitizers' runtime then lets
// another library come first).
std::map<std::string, std::string> PreloadEnvironment(const std::string& library);

struct TimerStart {
  std::optional<Clock::time_point> at;  // on the test's clock
  std::string why;                      // why there is none
};

// The first timer start reported in `output`. It must lie between `started`,
// taken before the program started, and `read`, taken before its output was
// read: a stamp outside them is on a clock other than the test's.
TimerStart FirstTimerStart(const std::string& output, Clock::time_point started,
                           Clock::time_point read);

// What is wrong with the first period of `beat`, watched from the start, on
// the `grid` of its ticks, measured from the timer's start: it is 1000 ms.
// The grid's first place is the first tick, where the timer was set anew
// with the slider's period, so the grid can start no sooner than 1000 ms
// after the timer's start: no tick reaches the screen before its place,
// however busy the machine. The first tick must reach the screen no later
// than the allowance's lag after that, or late by as much as it lets a busy
// machine hold a tick back.
std::vector<std::string> FirstPeriodFaults(const Beat& beat, const Grid& grid,
                                           Clock::time_point timerStart,
                                           const Allowance& allowance);

}  // namespace e2e
