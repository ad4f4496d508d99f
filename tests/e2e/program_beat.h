#pragma once

// The beat judged by the program's own account of it, where the program
// tells of every tick (ReadProgramTicks): its ticks stand on the grid, it
// never falls silent while the machine runs, and the screen shows what it
// did, each tick no later after the program served it than the lag and
// the hold-ups allow. Under Wine a busy machine makes the window paint late,
// or paint two ticks as one when both were served before it could paint;
// it cannot make the program's own ticks go missing or stand off the grid.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/lamps.h"
#include "tests/e2e/timer_report.h"

namespace e2e {

struct ProgramBeat {
  Grid grid;  // of the program's ticks
  std::vector<std::string> faults;
};

// The program's ticks from `from` to `to`, and a watch of the screen from
// its `watchedFrom` (else `from`) to `to` (`screen`): each change the
// screen saw must light what a tick of the program lit, at or after it,
// and every tick of the program in the watch must reach the screen, unless
// the next came before it could have.
ProgramBeat JudgeByTheProgram(const std::vector<Change>& programTicks, const Beat& screen,
                              double periodMs, const Allowance& allowance, Clock::time_point from,
                              Clock::time_point to);

// No gap in `ticks` from `from` to `to` longer than a period, a late tick
// and the lag while the machine ran; each gap in words, `silence` ("the
// program made no tick") first, its times told from `origin`.
void CheckNeverSilent(const std::vector<Change>& ticks, const std::string& silence, double periodMs,
                      const Allowance& allowance, Clock::time_point origin, Clock::time_point from,
                      Clock::time_point to, std::vector<std::string>& faults);

// The program's output once it tells of every tick up to `to` (its reports
// reach the test a little after the tick, or after a hold-up), or after
// 5 s: a program that fell silent tells nothing more.
struct Reported {
  std::string output;
  ProgramTicks ticks;  // read from it
};
Reported AwaitTicksReported(const std::function<std::string()>& output, Clock::time_point started,
                            Clock::time_point to, double periodMs);

// JudgeByTheProgram with the ticks the program reports in `output` once it
// has told of those up to `to`; a fault where it told of none.
ProgramBeat JudgeReportedBeat(const std::function<std::string()>& output, Clock::time_point started,
                              const Beat& screen, double periodMs, const Allowance& allowance,
                              Clock::time_point from, Clock::time_point to);

}  // namespace e2e
