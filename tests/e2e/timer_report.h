#pragma once

// When the program under test armed its timers, as its own side of the
// machine tells it: the library preloaded into the Linux program
// (timer_start_report.c) and the Windows probe each print a line when they
// arm a timer, stamped just before the call, with its period. A test
// measures the first period from there, not from when it first sees the
// window, which a busy machine can put off by any amount.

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

// How far CLOCK_MONOTONIC (the test's clock) stands ahead of
// CLOCK_MONOTONIC_RAW (Wine's performance counter) now, in nanoseconds.
long long MonotonicAheadOfRaw();
// A stamp of Wine's performance counter, `frequency` steps a second (1 to
// 10^9), on the test's clock; nothing for a stamp more than 10^9 s from
// the clock's start, which no run of the machine reaches.
std::optional<Clock::time_point> WineCounterOnTestsClock(long long counter, long long frequency,
                                                         long long rawAhead);

struct TimerArming {
  Clock::time_point at;  // on the test's clock
  double periodMs;
  std::string timer = "";  // which of the program's timers
};

// The beat timer's first period as the program lived it: from its arming
// for the first 1000 ms to its arming anew, with the slider's period, which
// the first tick does before it changes the lamps; and when that timer was
// armed again after (a tick that sets the period it already has must leave
// it alone). Under Wine these are the program's requests of the desktop's
// timer: a restart inside the desktop's own timer shows only in the grid of
// the ticks.
struct FirstPeriod {
  Clock::time_point armed;
  std::optional<TimerArming> firstTick;
  std::vector<Clock::time_point> armedAgain = {};
};

struct TimerReport {
  std::optional<FirstPeriod> first;
  std::string why;  // why there is none
};

// The first period reported in `output`: the first arming for 1000 ms and
// the same timer's armings after it. Every stamp must lie between `started`, taken
// before the program started, and `read`, taken once its output was read:
// one outside them is on a clock other than the test's.
TimerReport ReadTimerReport(const std::string& output, Clock::time_point started,
                            Clock::time_point read);

// Every tick the program reports (the Windows probe tells of each, stamped
// just before the program serves it, with the colours the lamps then
// have), on the test's clock, each as a change of the lamps at its stamp;
// or why none can be read (a stamp outside the run, as ReadTimerReport).
struct ProgramTicks {
  std::vector<Change> ticks;
  std::string why;
};
ProgramTicks ReadProgramTicks(const std::string& output, Clock::time_point started,
                              Clock::time_point read);

// A first tick may come this much later than its 1000 ms: the program's
// start-up work (its first paint, its fonts) can hold it back on a busy
// machine. A first period wrong by a whole slider period (1301 ms) fails.
inline constexpr double kFirstTickLateMs = 250;

// The period the first tick sets with the slider where it starts (700).
inline constexpr double kStartingPeriodMs = 301;

// What is wrong with the first period as the program lived it: its first
// tick came sooner than 1000 ms after the timer's start, or later than
// that by more than kFirstTickLateMs and the time the allowance's hold-ups
// held the machine in between; or it armed the timer for another period
// than the slider's starting one. That needs no timing at all, so a wrong
// period fails there however busy the machine.
std::vector<std::string> FirstPeriodFaults(const FirstPeriod& first,
                                           const Allowance& allowance = {});

// What is wrong with the first tick as the screen showed it, where it was
// watched from before it came (`beat` read from the start). The grid's
// first place is the first tick, where the timer was set anew, so the grid
// can start no sooner than 1000 ms after the timer's start: no tick reaches
// the screen before its place, however busy the machine. And the first
// tick reaches the screen no later than the allowance's lag, kFirstTickLateMs
// and the time held in between after
// its 1000 ms.
std::vector<std::string> FirstTickOnScreenFaults(const Beat& beat, const Grid& grid,
                                                 Clock::time_point armed,
                                                 const Allowance& allowance);

// The first watch of a window, from when it was found (`shown`) for some
// seconds, read as the beat: from the program's start where its first
// reading ended before the first tick could come (a busy machine can put
// that reading off past it, however soon the window was found: then it may
// already show the tick) (both lamps black, then the first
// tick lighting the left lamp, on time on the screen); else from the first
// reading, as a watch that began late sees it. And the first period as the
// program lived it where it reports it (`report`), or else only what a
// time taken before the program started (`started`) can show: a first
// tick sooner than 1000 ms after it, where the start was seen. Where the
// program tells of every tick (`programTicks`), the beat is judged by them
// and by what the screen, watched until `watchedUntil` (else until its last
// change), made of them (JudgeByTheProgram), its grid theirs. A watch whose
// every tick came in a long hold-up's backlog has a grid that says so
// (allInABacklog) and no fault for it.
struct FirstWatch {
  Beat beat;
  Grid grid;
  std::vector<std::string> faults;  // in words, the beat's and the first period's
};
FirstWatch CheckFirstWatch(const std::vector<Change>& changes, Clock::time_point started,
                           Clock::time_point shown, const TimerReport* report,
                           const Allowance& allowance,
                           const std::vector<Change>* programTicks = nullptr,
                           std::optional<Clock::time_point> watchedUntil = std::nullopt);

}  // namespace e2e
