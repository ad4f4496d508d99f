#include "tests/e2e/program_beat.h"

#include <algorithm>
#include <optional>
#include <sstream>
#include <thread>

#include "tests/e2e/hold_up_spans.h"
#include "tests/e2e/timer_report.h"

namespace e2e {

namespace {

// The program's alternation: one lamp lit by each tick, the other each time.
void CheckAlternates(const std::vector<Change>& ticks, Clock::time_point origin,
                     std::vector<std::string>& faults) {
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    const Lamps& lamps = ticks[i].lamps;
    const bool lit = lamps == kLeftLit || lamps == kRightLit;
    if (lit && (i == 0 || !(lamps == ticks[i - 1].lamps))) continue;
    std::ostringstream why;
    why << "the program's tick at " << Ms(ticks[i].earliest - origin) << " ms left the lamps "
        << Describe(lamps) << (lit ? ", as the tick before" : "");
    faults.push_back(why.str());
  }
}

// No tick for longer than a period, a late tick and the lag, but for the
// time the machine was held: the program fell silent.
void CheckNeverSilent(const std::vector<Change>& ticks, const HoldUps& holdUps, double periodMs,
                      const Allowance& allowance, Clock::time_point from, Clock::time_point to,
                      std::vector<std::string>& faults) {
  const double silentMs = periodMs + allowance.lagMs + allowance.mostLateMs;
  Clock::time_point last = from;
  for (std::size_t i = 0; i <= ticks.size(); ++i) {
    const Clock::time_point next = i < ticks.size() ? ticks[i].earliest : to;
    const double held = holdUps.HeldMs(last, next);
    if (Ms(next - last) - held > silentMs) {
      std::ostringstream why;
      why << "the program made no tick for " << Ms(next - last) << " ms from " << Ms(last - from)
          << " ms on, while the machine was held " << held << " ms of it; a tick every " << periodMs
          << " ms was due";
      faults.push_back(why.str());
    }
    last = next;
  }
}

// Each tick of one watch of the screen, and every tick of the program
// between them, as the screen showed them.
void CheckScreenShows(const std::vector<Change>& programTicks, const Beat& watch,
                      const HoldUps& holdUps, const Allowance& allowance, Clock::time_point origin,
                      std::vector<std::string>& faults) {
  std::ostringstream late;
  std::size_t lateCount = 0;
  double latest = 0;
  const auto noteLate = [&](const char* what, Clock::time_point served, double by) {
    late << (lateCount++ ? ", " : "") << what << " served at " << Ms(served - origin) << " ms by "
         << by << " ms";
    latest = std::max(latest, by);
  };
  std::optional<std::size_t> shownBefore;
  for (const Change& shown : watch.ticks) {
    // The last tick of the program before the screen showed it that lit
    // what it shows, and came after the one shown before.
    std::optional<std::size_t> served;
    for (std::size_t j = 0; j < programTicks.size() && programTicks[j].earliest <= shown.latest;
         ++j) {
      if (programTicks[j].lamps == shown.lamps && (!shownBefore || j > *shownBefore)) served = j;
    }
    if (!served) {
      std::ostringstream why;
      why << "the screen showed " << Describe(shown.lamps) << " at " << Ms(shown.earliest - origin)
          << " ms, which no tick of the program lit before";
      faults.push_back(why.str());
      continue;
    }
    // Ticks of the program the screen never showed: fine where the next
    // came before the window could paint, as a held machine makes it.
    for (std::size_t k = shownBefore ? *shownBefore + 1 : *served; k < *served; ++k) {
      const Clock::time_point couldShow =
          holdUps.ResumedAfter(programTicks[k].earliest) + ToDuration(allowance.lagMs);
      if (programTicks[k + 1].earliest > couldShow) {
        noteLate("not shown: the tick", programTicks[k].earliest,
                 Ms(programTicks[k + 1].earliest - couldShow));
      }
    }
    const Clock::time_point at = programTicks[*served].earliest;
    const double by = Ms(shown.earliest - holdUps.ResumedAfter(at)) - allowance.lagMs;
    if (by > 0) noteLate("the tick", at, by);
    shownBefore = served;
  }
  const std::size_t allowed = LateTicksAllowed(watch.ticks.size());
  if (lateCount > allowed || latest > allowance.mostLateMs) {
    std::ostringstream why;
    why << "the screen showed " << lateCount << " of " << watch.ticks.size()
        << " ticks later after the program served them than the machine's hold-ups and a lag of "
        << allowance.lagMs << " ms allow (" << late.str() << "); a busy machine may hold back "
        << allowed << ", each by up to " << allowance.mostLateMs << " ms; " << holdUps.Summary();
    faults.push_back(why.str());
  }
}

}  // namespace

ProgramBeat JudgeByTheProgram(const std::vector<Change>& programTicks,
                              const std::vector<Beat>& screen, double periodMs,
                              const Allowance& allowance, Clock::time_point from,
                              Clock::time_point to) {
  ProgramBeat judged;
  const HoldUps holdUps(allowance.holdUps, allowance.lagMs);
  Beat beat;
  std::copy_if(programTicks.begin(), programTicks.end(), std::back_inserter(beat.ticks),
               [&](const Change& tick) { return tick.earliest >= from && tick.earliest <= to; });
  CheckAlternates(beat.ticks, from, judged.faults);
  CheckNeverSilent(beat.ticks, holdUps, periodMs, allowance, from, to, judged.faults);
  judged.grid = FitGrid({beat}, periodMs, allowance);
  if (judged.grid.fault && !judged.grid.allInABacklog) {
    judged.faults.push_back("the program's own ticks: " + *judged.grid.fault);
  }
  for (const Beat& watch : screen) {
    CheckScreenShows(programTicks, watch, holdUps, allowance, from, judged.faults);
  }
  return judged;
}

Reported AwaitTicksReported(const std::function<std::string()>& output, Clock::time_point started,
                            Clock::time_point to, double periodMs) {
  // Long enough for the longest hold-ups of Wine's server seen (3.3 s).
  const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(5);
  while (true) {
    Reported reported;
    reported.output = output();
    // Taken after the output: every stamp in it is older.
    const Clock::time_point read = Clock::now();
    reported.ticks = ReadProgramTicks(reported.output, started, read);
    const std::vector<Change>& ticks = reported.ticks.ticks;
    const bool upToDate = !ticks.empty() && ticks.back().earliest >= to - ToDuration(periodMs);
    if (upToDate || !reported.ticks.why.empty() || read >= giveUp) return reported;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::optional<ProgramBeat> JudgeReportedBeat(const std::function<std::string()>& output,
                                             Clock::time_point started,
                                             const std::vector<Beat>& screen, double periodMs,
                                             const Allowance& allowance, Clock::time_point from,
                                             Clock::time_point to) {
  const ProgramTicks ticks = AwaitTicksReported(output, started, to, periodMs).ticks;
  if (!ticks.why.empty()) return ProgramBeat{{}, {ticks.why}};
  if (ticks.ticks.empty()) return std::nullopt;
  // The meters' reports of the same time, read now that the program's are:
  // the meter under Wine wakes within 10 ms of a hold-up's end, as the
  // program does, and reports it at once.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Allowance now = allowance;
  now.holdUps = MachineStalls().Stalls();
  return JudgeByTheProgram(ticks.ticks, screen, periodMs, now, from, to);
}

}  // namespace e2e
