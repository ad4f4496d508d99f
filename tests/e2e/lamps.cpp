#include "tests/e2e/lamps.h"

#include "tests/e2e/hold_up_spans.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <thread>
#include <utility>

namespace e2e {

namespace {

bool Lit(const Lamps& lamps) { return lamps == kLeftLit || lamps == kRightLit; }

}  // namespace

Lamp Classify(const Rgb& colour) {
  if (colour == Rgb{0, 0, 0}) return Lamp::Black;
  if (colour == Rgb{255, 0, 0}) return Lamp::Red;
  if (colour == Rgb{0, 128, 0}) return Lamp::Green;
  return Lamp::Other;
}

std::string Describe(const Lamps& lamps) {
  const char* names[] = {"black", "red", "green", "other"};
  return std::string(names[static_cast<int>(lamps.left)]) + "/" +
         names[static_cast<int>(lamps.right)];
}

std::vector<Change> Watch(const std::function<std::optional<Lamps>()>& read,
                          std::chrono::milliseconds duration, std::chrono::milliseconds pause,
                          std::size_t enough) {
  return Watch(read, duration, pause,
               [enough](const std::vector<Change>& changes) { return changes.size() >= enough; });
}

std::vector<Change> Watch(const std::function<std::optional<Lamps>()>& read,
                          std::chrono::milliseconds duration, std::chrono::milliseconds pause,
                          const std::function<bool(const std::vector<Change>&)>& enough) {
  std::vector<Change> changes;
  std::optional<Clock::time_point> lastStart;
  const auto end = Clock::now() + duration;
  while (Clock::now() < end && !enough(changes)) {
    const auto start = Clock::now();
    const std::optional<Lamps> now = read();
    const auto done = Clock::now();
    if (now && (changes.empty() || !(changes.back().lamps == *now))) {
      changes.push_back({lastStart.value_or(start), done, *now});
    }
    if (now) lastStart = start;
    std::this_thread::sleep_for(pause);
  }
  return changes;
}

Beat ReadBeat(const std::vector<Change>& changes) {
  Beat beat;
  if (!changes.empty()) beat.watchedFrom = changes.front().latest;
  for (std::size_t i = 1; i < changes.size(); ++i) {
    if (Lit(changes[i].lamps)) {
      beat.ticks.push_back(changes[i]);
    } else {
      beat.faults.push_back("the lamps showed " + Describe(changes[i].lamps));
    }
  }
  return beat;
}

Beat ReadBeatFromStart(const std::vector<Change>& changes) {
  std::size_t tick = 0;
  while (tick < changes.size() && !Lit(changes[tick].lamps)) ++tick;
  std::vector<std::string> faults;
  bool dark = false;
  for (std::size_t i = 0; i < tick; ++i) {
    if (changes[i].lamps == kDark) {
      dark = true;
    } else {
      faults.push_back("before the first tick the lamps showed " + Describe(changes[i].lamps));
    }
  }
  if (!dark) faults.push_back("no reading of both lamps black before the first tick");
  if (tick == changes.size()) faults.push_back("no lamp was ever lit");
  Beat beat;
  if (tick > 0 && tick < changes.size()) {
    if (!(changes[tick].lamps == kLeftLit)) {
      faults.push_back("the first tick lit " + Describe(changes[tick].lamps));
    }
    beat = ReadBeat({changes.begin() + static_cast<long>(tick - 1), changes.end()});
  }
  beat.faults.insert(beat.faults.begin(), faults.begin(), faults.end());
  return beat;
}

std::vector<double> Gaps(const Beat& beat) {
  std::vector<double> gaps;
  for (std::size_t i = 1; i < beat.ticks.size(); ++i) {
    const Change& was = beat.ticks[i - 1];
    const Change& is = beat.ticks[i];
    gaps.push_back((Ms(is.earliest - was.latest) + Ms(is.latest - was.earliest)) / 2);
  }
  return gaps;
}

std::size_t LateTicksAllowed(std::size_t ticks) { return std::max<std::size_t>(1, ticks / 5); }

Allowance TickAllowance(const std::optional<Allowance>& emulated) {
  const char* said = std::getenv("BEAT_WINE32_EMULATED");
  Allowance allowance = emulated && said && std::string(said) == "1" ? *emulated : Allowance{};
  allowance.holdUps = MachineStalls().Stalls();
  return allowance;
}

Grid FitGrid(const std::vector<Beat>& watches, double periodMs, const Allowance& allowance,
             bool everyTickTold) {
  const double lagMs = allowance.lagMs;
  const HoldUps holdUps(allowance.holdUps, lagMs);
  const HoldUps machinesOwn = holdUps.MachinesOwn();
  const Clock::duration period = ToDuration(periodMs);
  // The ticks in runs that stand on the grid one place after another (on
  // the screen; the program's own ticks are placed by time below): each
  // watch, cut where the machine or Wine was held back for half a period
  // or more. What came while it was held, and up to half a period and the
  // lag after, is the timer's backlog: it makes one tick of the deadlines
  // that passed, or two close together, and no grid says which place each
  // stands for, so those ticks are not judged.
  const std::vector<Stall> longHoldUps = holdUps.Spans(periodMs / 2);
  const Clock::duration backlog = ToDuration(periodMs / 2 + lagMs);
  std::vector<std::vector<const Change*>> runs;
  std::vector<bool> watchedSinceTheRunBefore;  // a run cut from the same watch
  for (const Beat& watch : watches) {
    runs.emplace_back();
    watchedSinceTheRunBefore.push_back(false);
    const Change* before = nullptr;
    bool cut = false;
    for (const Change& tick : watch.ticks) {
      // About when it was due: a period after the tick before, if watched.
      const Clock::time_point due = before ? before->earliest + period : tick.earliest;
      bool inBacklog = false;
      for (const Stall& held : longHoldUps) {
        inBacklog = inBacklog || (due >= held.from - ToDuration(lagMs) &&
                                  held.from <= tick.earliest && tick.earliest <= held.to + backlog);
        cut = cut || (before && before->earliest < held.from && held.from <= tick.earliest);
      }
      before = &tick;
      if (inBacklog) continue;
      if (cut && !runs.back().empty()) {
        runs.emplace_back();
        watchedSinceTheRunBefore.push_back(true);
      }
      cut = false;
      runs.back().push_back(&tick);
    }
  }
  for (std::size_t i = runs.size(); i-- > 0;) {
    if (!runs[i].empty()) continue;
    runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(i));
    watchedSinceTheRunBefore.erase(watchedSinceTheRunBefore.begin() +
                                   static_cast<std::ptrdiff_t>(i));
  }

  // Each tick's place on the grid: the next place after the tick before it
  // in the same run; for the first of a later run, the place the grid of
  // the ticks so far gives its time. (Where every tick was told, they are
  // placed anew below.)
  struct Placed {
    const Change* tick;
    long long place;
    long long merged;  // places before it that brought no tick of their own
  };
  std::vector<Placed> ticks;
  // How late a tick came after `due`, beyond the lag. Where every tick was
  // told, the machine's hold-ups between excuse their own length, however
  // they are spread, as they do wherever the program's account is judged: a
  // tick a little late that then waits out a hold-up is one late tick (seen
  // in a system's loop, 117 ms after its place with a hold-up of 142 ms
  // that began 40 ms after it). On the screen, only the hold-ups from its
  // place on, one after another, as a reading's span blurs the rest.
  const auto lateBy = [&](Clock::time_point due, Clock::time_point at) {
    return everyTickTold ? Ms(at - due) - holdUps.HeldMs(due, at) - lagMs
                         : Ms(at - holdUps.ResumedAfter(due)) - lagMs;
  };
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const auto& run = runs[r];
    for (std::size_t i = 0; i < run.size(); ++i) {
      const Change& tick = *run[i];
      long long place = 0;
      long long merged = ticks.empty() ? 0 : ticks.back().merged;
      if (i > 0) {
        place = ticks.back().place + 1;
      } else if (!ticks.empty()) {
        // The grid so far starts no sooner than it can (a tick reaches the
        // screen no sooner than its place), and a tick is seen no sooner
        // than a reading's span before its place, so a tick up to 0.85 of a
        // period late (less the grid's own lateness) still gets its place.
        double soFar = 1e300;
        for (const Placed& placed : ticks) {
          soFar = std::min(soFar,
                           Ms(placed.tick->latest - ticks.front().tick->latest) -
                               static_cast<double>(placed.place - ticks.front().place) * periodMs);
        }
        const Clock::time_point origin = ticks.front().tick->latest + ToDuration(soFar);
        place = ticks.front().place +
                static_cast<long long>(std::floor(Ms(tick.earliest - origin) / periodMs + 0.15));
        if (everyTickTold) {
          ticks.push_back({&tick, place, merged});
          continue;
        }
        // A hold-up of the machine from one place past the next made one
        // tick of two, and the lamps stand a tick behind: only then may
        // they. Not one seen under Wine alone: the test's own Wine helpers
        // keep Wine's server busy while the window is minimised, and ticks
        // dropped then must not pass for it.
        const auto due = [&](long long at) { return origin + (at - ticks.front().place) * period; };
        // Watched throughout, the lamps were seen to alternate, and any
        // hold-up may have made one tick of two.
        const HoldUps& witness = watchedSinceTheRunBefore[r] ? holdUps : machinesOwn;
        bool mayHaveMerged = false;
        for (long long at = ticks.back().place + 1; at < place; ++at) {
          mayHaveMerged = mayHaveMerged || witness.ResumedAfter(due(at)) >= due(at + 1);
        }
        const bool placeLightsTheFirstsLamps = (place - merged - ticks.front().place) % 2 == 0;
        if (mayHaveMerged &&
            placeLightsTheFirstsLamps != (tick.lamps == ticks.front().tick->lamps)) {
          ++merged;
        }
      }
      ticks.push_back({&tick, place, merged});
    }
  }
  Grid grid;
  if (ticks.empty()) {
    grid.allInABacklog = std::any_of(watches.begin(), watches.end(),
                                     [](const Beat& watch) { return !watch.ticks.empty(); });
    grid.fault =
        grid.allInABacklog
            ? "every tick seen came in the backlog of a long hold-up: none can be judged; " +
                  holdUps.Summary()
            : "no tick was seen";
    return grid;
  }

  // Places whose tick came so late that the timer made one of it and the
  // next, with the tick that came: judged as late ticks.
  std::vector<std::pair<long long, const Change*>> mergedPlaces;
  std::optional<long long> skipped;  // a place the program's ticks skipped, or shared
  std::string skippedOn;
  if (everyTickTold) {
    // The program stamps each tick just before serving it, and serves none
    // before its place. The grid: of the grids through each tick, the one
    // on which the ticks are least late in all beyond the lag and the time
    // held (a tick before a place counts as late for the place before,
    // almost a period). Not one found from the ticks in order:
    // a tick that came late past the next place puts every tick after it a
    // place behind, and the ticks before may all have been late. Up to two
    // hundredths of a period (6 ms) before a place a tick may still stand
    // on it: the program's counter and the test's clock drift apart (0.4 ms
    // in 7.5 s was seen, about 50 parts in a million).
    const double earlyMs = 0.02 * periodMs;
    const Clock::time_point reference = ticks.front().tick->earliest;
    const auto lateOn = [&](double gridMs, const Placed& placed) {
      double late = std::fmod(Ms(placed.tick->earliest - reference) - gridMs, periodMs);
      late += late < 0 ? periodMs : 0;
      return late > periodMs - earlyMs ? late - periodMs : late;
    };
    double gridMs = 0;
    double leastInAll = 1e300;
    for (const Placed& candidate : ticks) {
      const double throughMs = Ms(candidate.tick->earliest - reference);
      double inAll = 0;
      for (const Placed& placed : ticks) {
        const Clock::time_point at = placed.tick->earliest;
        inAll += std::max(0.0, lateBy(at - ToDuration(lateOn(throughMs, placed)), at));
      }
      if (inAll < leastInAll) {
        leastInAll = inAll;
        gridMs = throughMs;
      }
    }
    // Place 0 at or before the first tick.
    const double phaseMs = std::fmod(gridMs, periodMs);
    const Clock::time_point origin =
        reference + ToDuration(phaseMs > 0 ? phaseMs - periodMs : phaseMs);
    const long long first = 0;
    // Each tick on the last place at or before it, or on the next if it
    // came within those 6 ms of it, unless the next tick stands there: then
    // it was late by almost a period. From the last tick back; two ticks
    // left on one place share it.
    for (std::size_t i = ticks.size(); i-- > 0;) {
      const double places = Ms(ticks[i].tick->earliest - origin) / periodMs;
      const auto own = static_cast<long long>(std::floor(places + 1e-6));
      auto at = static_cast<long long>(std::floor(places + earlyMs / periodMs));
      if (i + 1 < ticks.size()) at = std::min(at, ticks[i + 1].place - 1);
      ticks[i].place = std::max(at, own);
    }
    const auto due = [&](long long at) {
      return origin + ToDuration(static_cast<double>(at - first) * periodMs);
    };
    // Each place between two ticks must have been held from its time past
    // the next, or fallen in the backlog of a long hold-up, or its tick
    // come so late that the timer made one of it and the next (a late
    // tick, if no later than a busy machine may hold one back); and no two
    // ticks share a place.
    for (std::size_t i = 1; i < ticks.size() && !skipped; ++i) {
      const Placed& before = ticks[i - 1];
      const Placed& next = ticks[i];
      if (next.place <= before.place) skipped = next.place;
      for (long long at = before.place + 1; at < next.place && !skipped; ++at) {
        const bool inBacklog =
            std::any_of(longHoldUps.begin(), longHoldUps.end(), [&](const Stall& held) {
              return held.from <= due(at) + ToDuration(lagMs) && due(at) <= held.to + backlog;
            });
        if (inBacklog || holdUps.ResumedAfter(due(at)) >= due(at + 1)) continue;
        if (lateBy(due(at), next.tick->earliest) <= allowance.mostLateMs) {
          mergedPlaces.emplace_back(at, next.tick);
          continue;
        }
        skipped = at;
      }
      if (!skipped) continue;
      // What it was judged on, in ms from the first tick judged.
      std::ostringstream on;
      on << " (due at " << Ms(due(*skipped) - reference) << " ms; the tick before at "
         << Ms(before.tick->earliest - reference) << " ms on place " << before.place
         << ", the next at " << Ms(next.tick->earliest - reference) << " ms on place " << next.place
         << ", held " << holdUps.HeldMs(due(*skipped), next.tick->earliest)
         << " ms between: late by " << lateBy(due(*skipped), next.tick->earliest)
         << " ms beyond the lag";
      for (const Stall& held : longHoldUps) {
        if (held.to <= before.tick->earliest || held.from >= next.tick->earliest) continue;
        on << "; held " << Ms(held.from - reference) << ".." << Ms(held.to - reference);
      }
      on << ")";
      skippedOn = on.str();
    }
  }
  if (skipped) {
    std::ostringstream why;
    why << "grid place " << *skipped
        << " had no tick of its own, or shared one, while the machine ran" << skippedOn << "; "
        << holdUps.Summary();
    grid.fault = why.str();
    return grid;
  }

  // Every other place lights the same lamp: a tick that lit the other one
  // means ticks went missing while no one watched.
  for (const Placed& placed : everyTickTold ? std::vector<Placed>{} : ticks) {
    const bool same = (placed.place - placed.merged - ticks.front().place) % 2 == 0;
    if ((placed.tick->lamps == ticks.front().tick->lamps) != same) {
      std::ostringstream why;
      why << "the tick at grid place " << placed.place << " lit " << Describe(placed.tick->lamps)
          << ", not what its place says: ticks went missing, or the timer started anew, between "
             "the watches; "
          << holdUps.Summary();
      grid.fault = why.str();
      return grid;
    }
  }

  // Tick n was on the screen by the end of the reading that showed it, and
  // not before its place, so the grid starts no later than latest - n x
  // period for every n. The latest such start makes every tick as little
  // late as it can be.
  const Clock::time_point reference = ticks.front().tick->earliest;
  const auto shift = [&](const Placed& placed) {
    return static_cast<double>(placed.place - ticks.front().place) * periodMs;
  };
  double origin = 1e300;
  for (const Placed& placed : ticks) {
    origin = std::min(origin, Ms(placed.tick->latest - reference) - shift(placed));
  }
  grid.origin = reference + ToDuration(origin);

  // How much later than its place, the machine's hold-ups and the lag each
  // tick was seen at the soonest it can have come.
  std::ostringstream late;
  std::size_t lateCount = 0;
  double latest = 0;
  for (const auto& [place, next] : mergedPlaces) {
    const Clock::time_point due =
        grid.origin + ToDuration(static_cast<double>(place - ticks.front().place) * periodMs);
    const double by = lateBy(due, next->earliest);
    if (by <= 0) continue;
    late << (lateCount++ ? ", " : "") << "place " << place << " made one tick with the next, by "
         << by << " ms";
    latest = std::max(latest, by);
  }
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    const Clock::time_point due = grid.origin + ToDuration(shift(ticks[i]));
    const double by = lateBy(due, ticks[i].tick->earliest);
    if (by <= 0) continue;
    late << (lateCount++ ? ", " : "") << "tick " << i << " by " << by << " ms";
    if (const double held = holdUps.LongestBetween(due, ticks[i].tick->earliest); held > 0) {
      late << " (held " << held << " ms between)";
    }
    latest = std::max(latest, by);
  }
  const std::size_t judged = ticks.size() + mergedPlaces.size();
  const std::size_t allowed = LateTicksAllowed(judged);
  if (lateCount > allowed || latest > allowance.mostLateMs) {
    std::ostringstream why;
    why << "no grid of " << periodMs << " ms holds the ticks: " << lateCount << " of " << judged
        << " reached the screen later than their places, the machine's hold-ups "
        << "and a lag of " << lagMs << " ms allow (" << late.str()
        << "); a busy machine may hold back " << allowed << " more, each by up to "
        << allowance.mostLateMs << " ms; " << holdUps.Summary();
    grid.fault = why.str();
  }
  return grid;
}

double HeldMs(const Allowance& allowance, Clock::time_point from, Clock::time_point to) {
  return HoldUps(allowance.holdUps, allowance.lagMs).HeldMs(from, to);
}

std::size_t PlacesHeld(const Allowance& allowance, Clock::time_point from, Clock::time_point to,
                       double periodMs) {
  return static_cast<std::size_t>(HeldMs(allowance, from, to) / periodMs);
}

Clock::time_point MidGap(const Grid& grid, double periodMs, Clock::time_point after) {
  const double places = std::ceil(Ms(after - grid.origin) / periodMs - 0.5);
  return grid.origin + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double, std::milli>((places + 0.5) * periodMs));
}

std::string Report(const std::vector<Change>& changes, const Beat& beat, Clock::time_point origin) {
  std::ostringstream text;
  for (const std::string& fault : beat.faults) text << fault << "\n";
  // The start on the machine's monotonic clock, to set beside other
  // records of the run.
  text << "the readings (ms from the start, at "
       << std::chrono::duration_cast<std::chrono::milliseconds>(origin.time_since_epoch()).count()
       << " ms on the monotonic clock; the span of each change):\n";
  for (const Change& change : changes) {
    text << "  " << Ms(change.earliest - origin) << " .. " << Ms(change.latest - origin) << "  "
         << Describe(change.lamps) << "\n";
  }
  return text.str();
}

}  // namespace e2e
