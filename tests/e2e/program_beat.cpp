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

// What the screen watched from `watchedFrom` to `to` made of the program's
// ticks: each change it saw lit what a tick of the program lit, and every
// tick of the program in that time reached it, no later after it was served
// than the lag and the hold-ups allow, but for a few (LateTicksAllowed, each
// by up to the allowance's most). A tick may not show at all where the next
// came before the window could paint, as a held machine makes it: then
// the window paints both as one, and where the lamps end as they were, the
// screen sees no change for either.
void CheckScreenShows(const std::vector<Change>& programTicks, const Beat& watch,
                      Clock::time_point watchedFrom, Clock::time_point to, double periodMs,
                      const HoldUps& holdUps, const Allowance& allowance, Clock::time_point origin,
                      std::vector<std::string>& faults) {
  std::vector<std::optional<Clock::time_point>> shownAt(programTicks.size());
  std::optional<std::size_t> shownBefore;
  for (const Change& shown : watch.ticks) {
    // The last tick of the program before the screen showed it that lit
    // what it shows, after the one shown before. (A screen two ticks or
    // more behind would be taken for a prompt one; the next checks see
    // the ticks between it skipped.)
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
    shownAt[*served] = shown.earliest;
    shownBefore = served;
  }

  std::ostringstream late;
  std::size_t lateCount = 0, judged = 0;
  double latest = 0;
  // How much later than the lag a tick served at `served` was still not on
  // the screen at `by`, but for the time the machine was held in between.
  const auto lateBy = [&](Clock::time_point served, Clock::time_point by) {
    return Ms(by - served) - holdUps.HeldMs(served, by) - allowance.lagMs;
  };
  const std::vector<Stall> longHoldUps = holdUps.Spans(periodMs / 2);
  const Clock::duration backlog = ToDuration(periodMs / 2 + allowance.lagMs);
  // The lamps on the screen: those of the last tick it showed.
  std::optional<Lamps> onScreen;
  for (std::size_t k = 0; k < programTicks.size(); ++k) {
    const Change& tick = programTicks[k];
    if (tick.earliest < watchedFrom) {
      onScreen = tick.lamps;
      continue;
    }
    if (tick.earliest > to) break;
    // Served in or just after a long hold-up, while Wine's server and the X
    // server catch up on what waited: not judged (as FitGrid leaves the
    // ticks of such a backlog).
    const bool inBacklog =
        std::any_of(longHoldUps.begin(), longHoldUps.end(), [&](const Stall& held) {
          return held.from <= tick.earliest && tick.earliest <= held.to + backlog;
        });
    const Clock::time_point until =
        k + 1 < programTicks.size() ? std::min(programTicks[k + 1].earliest, to) : to;
    double by = 0;
    const char* what = "the tick";
    if (shownAt[k]) {
      by = lateBy(tick.earliest, *shownAt[k]);
      onScreen = tick.lamps;
      if (inBacklog) continue;
    } else if (inBacklog) {
      continue;
    } else if (onScreen && tick.lamps == *onScreen) {
      continue;  // painted with the one before it, which did not show
    } else if (until < to && lateBy(tick.earliest, until) <= 0) {
      continue;  // painted with the next, which came before it could show
    } else if (until == to && lateBy(tick.earliest, to) <= allowance.mostLateMs) {
      continue;  // the watch ended before it had to show
    } else {
      by = lateBy(tick.earliest, until);
      what = "never shown: the tick";
    }
    ++judged;
    if (by <= 0) continue;
    late << (lateCount++ ? ", " : "") << what << " served at " << Ms(tick.earliest - origin)
         << " ms by " << by << " ms";
    latest = std::max(latest, by);
  }
  const std::size_t allowed = LateTicksAllowed(judged);
  if (lateCount > allowed || latest > allowance.mostLateMs) {
    std::ostringstream why;
    why << "the screen showed " << lateCount << " of " << judged
        << " ticks of the program later after they were served than the machine's hold-ups and a "
           "lag of "
        << allowance.lagMs << " ms allow (" << late.str() << "); a busy machine may hold back "
        << allowed << ", each by up to " << allowance.mostLateMs << " ms; " << holdUps.Summary();
    faults.push_back(why.str());
  }
}

}  // namespace

// A held program's timer fires as soon as it runs again, so the time held
// in a gap excuses only itself, however it was spread.
void CheckNeverSilent(const std::vector<Change>& ticks, const std::string& silence, double periodMs,
                      const Allowance& allowance, Clock::time_point origin, Clock::time_point from,
                      Clock::time_point to, std::vector<std::string>& faults) {
  const HoldUps holdUps(allowance.holdUps, allowance.lagMs);
  const double silentMs = periodMs + allowance.lagMs + allowance.mostLateMs;
  // From the latest a tick may have come to the earliest the next may
  // have: a slow reading of the screen widens a tick's span, not the gap.
  Clock::time_point last = from;
  for (std::size_t i = 0; i <= ticks.size(); ++i) {
    const Clock::time_point next = i < ticks.size() ? ticks[i].earliest : to;
    const double ran = Ms(next - last) - holdUps.HeldMs(last, next);
    if (ran > silentMs) {
      std::ostringstream why;
      why << silence << " for " << Ms(next - last) << " ms from " << Ms(last - origin) << " ms on"
          << (last == from && from > origin ? " (its first tick)" : "")
          << ", while the machine ran " << ran << " ms of it; a tick every " << periodMs
          << " ms was due";
      faults.push_back(why.str());
    }
    last = i < ticks.size() ? ticks[i].latest : next;
  }
}

ProgramBeat JudgeByTheProgram(const std::vector<Change>& programTicks, const Beat& screen,
                              double periodMs, const Allowance& allowance, Clock::time_point from,
                              Clock::time_point to) {
  ProgramBeat judged;
  const HoldUps holdUps(allowance.holdUps, allowance.lagMs);
  Beat beat;
  // Not the program's first tick: it ends the first period (judged from
  // the timer's report) and arms the slider's, so the grid starts once it
  // had been served, which a busy machine can put off after its stamp.
  std::copy_if(programTicks.begin() + (programTicks.empty() ? 0 : 1), programTicks.end(),
               std::back_inserter(beat.ticks),
               [&](const Change& tick) { return tick.earliest >= from && tick.earliest <= to; });
  CheckAlternates(beat.ticks, from, judged.faults);
  // Nor is the time before it (the timer's report judges the first
  // period): the second tick is due a period after the first was served,
  // so a watch begun within the first period counts silence from the
  // first tick, not from its own start, or a first tick a little after the
  // watch began would make a correct program silent.
  const bool firstInTheWatch = !programTicks.empty() && programTicks.front().earliest > from &&
                               programTicks.front().earliest <= to;
  CheckNeverSilent(beat.ticks, "the program made no tick", periodMs, allowance, from,
                   firstInTheWatch ? programTicks.front().earliest : from, to, judged.faults);
  judged.grid = FitGrid({beat}, periodMs, allowance, /*everyTickTold=*/true);
  if (judged.grid.fault && !judged.grid.allInABacklog) {
    judged.faults.push_back("the program's own ticks: " + *judged.grid.fault);
  }
  CheckScreenShows(programTicks, screen, screen.watchedFrom.value_or(from), to, periodMs, holdUps,
                   allowance, from, judged.faults);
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

ProgramBeat JudgeReportedBeat(const std::function<std::string()>& output, Clock::time_point started,
                              const Beat& screen, double periodMs, const Allowance& allowance,
                              Clock::time_point from, Clock::time_point to) {
  const ProgramTicks ticks = AwaitTicksReported(output, started, to, periodMs).ticks;
  if (!ticks.why.empty()) return {{}, {ticks.why}};
  if (ticks.ticks.empty()) return {{}, {"the program told of no tick"}};
  // The meters' reports of the same time, read now that the program's are:
  // the meter under Wine wakes within 10 ms of a hold-up's end, as the
  // program does, and reports it at once.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Allowance now = allowance;
  now.holdUps = MachineStalls().Stalls();
  return JudgeByTheProgram(ticks.ticks, screen, periodMs, now, from, to);
}

}  // namespace e2e
