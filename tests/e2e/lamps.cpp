#include "tests/e2e/lamps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <utility>

namespace e2e {

namespace {

double Ms(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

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
  std::vector<Change> changes;
  std::optional<Clock::time_point> lastStart;
  const auto end = Clock::now() + duration;
  while (Clock::now() < end && changes.size() < enough) {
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

namespace {

// The machine's hold-ups, in the order they began.
class HoldUps {
 public:
  HoldUps(std::vector<Stall> stalls, double lagMs)
      : lag_(ToDuration(lagMs)), stalls_(std::move(stalls)) {
    std::sort(stalls_.begin(), stalls_.end(),
              [](const Stall& a, const Stall& b) { return a.from < b.from; });
  }

  // When the machine was running again after `due`: a hold-up that began
  // before the tick was on the screen (by `due` and the lag) and ended after
  // `due` puts it off to its end; one may follow another.
  Clock::time_point ResumedAfter(Clock::time_point due) const {
    Clock::time_point resumed = due;
    for (const Stall& stall : stalls_) {
      if (stall.from > resumed + lag_) break;
      resumed = std::max(resumed, stall.to);
    }
    return resumed;
  }

  // The longest hold-up that overlapped `from` to `to`, in ms.
  double LongestBetween(Clock::time_point from, Clock::time_point to) const {
    double longest = 0;
    for (const Stall& stall : stalls_) {
      if (stall.to > from && stall.from < to)
        longest = std::max(longest, Ms(stall.to - stall.from));
    }
    return longest;
  }

  std::string Summary() const {
    double longest = 0;
    for (const Stall& stall : stalls_) longest = std::max(longest, Ms(stall.to - stall.from));
    std::ostringstream text;
    text << "the machine held the tests' threads back " << stalls_.size() << " times, at most "
         << longest << " ms";
    return text.str();
  }

  static Clock::duration ToDuration(double ms) {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double, std::milli>(ms));
  }

 private:
  Clock::duration lag_;
  std::vector<Stall> stalls_;
};

}  // namespace

Grid FitGrid(const std::vector<Beat>& watches, double periodMs, const Allowance& allowance) {
  const double lagMs = allowance.lagMs;
  const HoldUps holdUps(allowance.holdUps, lagMs);
  const Clock::duration period = HoldUps::ToDuration(periodMs);
  // Each tick's place on the grid: the next place after the tick before it
  // in the same watch; the one nearest its time for the first of a watch
  // after unwatched time. The timer makes one tick of every deadline that
  // passed while the program was held back, so where the machine was held
  // from one place to past the next, and the tick came after that next, it
  // stands there, and the lamps are a tick behind from then on.
  struct Placed {
    const Change* tick;
    long long place;
    long long merged;  // places before it that brought no tick of their own
  };
  std::vector<Placed> ticks;
  for (const Beat& watch : watches) {
    long long watchFirstPlace = 0;
    for (std::size_t i = 0; i < watch.ticks.size(); ++i) {
      const Change& tick = watch.ticks[i];
      long long place = 0;
      long long merged = ticks.empty() ? 0 : ticks.back().merged;
      if (i > 0) {
        // The places' times as the watch's first tick gives them: no earlier
        // than they were, so a merge is taken only where it surely was.
        const auto due = [&](long long at) {
          return watch.ticks.front().latest + (at - watchFirstPlace) * period;
        };
        place = ticks.back().place + 1;
        while (tick.earliest >= due(place + 1) &&
               holdUps.ResumedAfter(due(place)) >= due(place + 1)) {
          ++place;
          ++merged;
        }
      } else if (!ticks.empty()) {
        place = std::llround(Ms(tick.earliest - ticks.front().tick->earliest) / periodMs);
      }
      if (i == 0) watchFirstPlace = place;
      ticks.push_back({&tick, place, merged});
    }
  }
  Grid grid;
  if (ticks.empty()) {
    grid.fault = "no tick was seen";
    return grid;
  }

  // Every other place lights the same lamp: a tick that lit the other one
  // means ticks went missing while no one watched.
  for (const Placed& placed : ticks) {
    const bool same = (placed.place - placed.merged - ticks.front().place) % 2 == 0;
    if ((placed.tick->lamps == ticks.front().tick->lamps) != same) {
      std::ostringstream why;
      why << "the tick at grid place " << placed.place << " lit " << Describe(placed.tick->lamps)
          << ", not what its place says: ticks went missing, or the timer started anew, between "
             "the watches";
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
  grid.origin = reference + HoldUps::ToDuration(origin);

  // How much later than its place, the machine's hold-ups and the lag each
  // tick was seen at the soonest it can have come.
  std::ostringstream late;
  std::size_t lateCount = 0;
  double latest = 0;
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    const Clock::time_point due = grid.origin + HoldUps::ToDuration(shift(ticks[i]));
    const double by = Ms(ticks[i].tick->earliest - holdUps.ResumedAfter(due)) - lagMs;
    if (by <= 0) continue;
    late << (lateCount++ ? ", " : "") << "tick " << i << " by " << by << " ms";
    if (const double held = holdUps.LongestBetween(due, ticks[i].tick->earliest); held > 0) {
      late << " (held " << held << " ms between)";
    }
    latest = std::max(latest, by);
  }
  const std::size_t allowed = LateTicksAllowed(ticks.size());
  if (lateCount > allowed || latest > allowance.mostLateMs) {
    std::ostringstream why;
    why << "no grid of " << periodMs << " ms holds the ticks: " << lateCount << " of "
        << ticks.size() << " reached the screen later than their places, the machine's hold-ups "
        << "and a lag of " << lagMs << " ms allow (" << late.str()
        << "); a busy machine may hold back " << allowed << " more, each by up to "
        << allowance.mostLateMs << " ms; " << holdUps.Summary();
    grid.fault = why.str();
  }
  return grid;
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
