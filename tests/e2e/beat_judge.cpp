#include "tests/e2e/beat_judge.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>

namespace e2e {

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
Clock::duration Duration(double ms) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms));
}

// The screen's readings are on the test's clock, the program's stamps on
// its own, carried over: they may differ by a few milliseconds where the
// two clocks are slewed apart over a run.
constexpr double kAcrossClocksMs = 5;

std::string At(Clock::time_point t, Clock::time_point origin) {
  std::ostringstream out;
  out.precision(1);
  out << std::fixed << Ms(t - origin) << " ms";
  return out.str();
}

// The hold-ups in order. Each is one meter thread's, woken late: hold-ups of
// different threads are not joined, as one processor held while another
// ran is not the machine held for the two together (under a busy loop on
// every processor, short ones of different threads overlap all the time).
std::vector<Stall> Spans(std::vector<Stall> heldUp) {
  std::sort(heldUp.begin(), heldUp.end(),
            [](const Stall& a, const Stall& b) { return a.from < b.from; });
  return heldUp;
}

bool HeldAt(const std::vector<Stall>& spans, Clock::time_point t) {
  return std::any_of(spans.begin(), spans.end(),
                     [t](const Stall& s) { return s.from <= t && t <= s.to; });
}

// Whether a meter saw the machine held at some time from `from` to `to`.
bool HeldWithin(const std::vector<Stall>& spans, Clock::time_point from, Clock::time_point to) {
  return std::any_of(spans.begin(), spans.end(),
                     [&](const Stall& s) { return s.from <= to && from <= s.to; });
}

// The clocks' tolerance at a place `sinceArmedMs` after its arming: their
// grain, and the rate at which a slewed clock may run from the other.
double ClocksMs(double sinceArmedMs) { return kClocksMs + kClocksRate * sinceArmedMs; }

bool IsState(const Lamps& lamps) {
  return lamps == kDark || lamps == kLeftLit || lamps == kRightLit;
}

// The ticks of one arming, to the next arming.
struct Segment {
  Arming arming;
  Clock::time_point end;  // the next arming, or the end of time
  std::vector<const Tick*> ticks;
};

std::vector<Segment> Segments(const Account& account) {
  std::vector<Segment> segments;
  for (std::size_t s = 0; s < account.armings.size(); ++s) {
    const Clock::time_point end =
        s + 1 < account.armings.size() ? account.armings[s + 1].at : Clock::time_point::max();
    Segment segment{account.armings[s], end, {}};
    for (const Tick& tick : account.ticks) {
      if (tick.at > segment.arming.at && tick.at <= end) segment.ticks.push_back(&tick);
    }
    segments.push_back(std::move(segment));
  }
  return segments;
}

}  // namespace

std::vector<std::string> JudgeArmings(const Account& account, const std::vector<double>& periods,
                                      const std::vector<Stall>& heldUp) {
  if (!account.fault.empty()) return {account.fault};
  if (account.ticks.empty()) return {"the program's report tells of no tick of its beat timer"};
  std::vector<std::string> faults;
  const Clock::time_point origin = account.armings.front().at;
  const Clock::time_point firstTick = account.ticks.front().at;
  // Until the first tick the timer may be armed anew (an event handler set
  // anew restarts it), each time for 1000 ms; the first period runs from
  // the last of those.
  const Arming* first = &account.armings.front();
  std::vector<const Arming*> later;
  for (const Arming& a : account.armings) {
    if (a.at < firstTick) {
      if (a.periodMs != 1000) {
        std::ostringstream out;
        out << "before its first tick the beat timer was armed for " << a.periodMs
            << " ms, not 1000";
        faults.push_back(out.str());
      }
      first = &a;
    } else {
      later.push_back(&a);
    }
  }
  const double firstPeriod = Ms(firstTick - first->at);
  if (firstPeriod < 1000 - kClocksMs) {
    std::ostringstream out;
    out << "the first tick came " << firstPeriod << " ms after the timer was armed, before 1000 ms";
    faults.push_back(out.str());
  }
  std::vector<double> armed;
  for (const Arming* a : later) armed.push_back(a->periodMs);
  if (armed != periods) {
    std::ostringstream out;
    out << "after its first tick the beat timer was armed for";
    for (double p : armed) out << " " << p;
    if (armed.empty()) out << " nothing";
    out << " (ms), where the slider asked for";
    for (double p : periods) out << " " << p;
    out << ": it is armed only by the first tick and where the slider moved";
    faults.push_back(out.str());
  }
  // The first tick arms the slider's period, before the second.
  if (!later.empty() && account.ticks.size() > 1 && later.front()->at > account.ticks[1].at) {
    faults.push_back("the timer was armed anew at " + At(later.front()->at, origin) +
                     ", not by the first tick (at " + At(firstTick, origin) + ")");
  }
  // Each is made by a tick: at once after its stamp, unless the program was
  // held in between.
  const std::vector<Stall> spans = Spans(heldUp);
  for (const Arming* a : later) {
    const auto tick = std::find_if(account.ticks.rbegin(), account.ticks.rend(),
                                   [a](const Tick& t) { return t.at <= a->at; });
    if (tick == account.ticks.rend()) continue;
    if (Ms(a->at - tick->at) > kArmedByTickMs && !HeldWithin(spans, tick->at, a->at)) {
      std::ostringstream out;
      out << "the timer was armed for " << a->periodMs << " ms at " << At(a->at, origin) << ", "
          << Ms(a->at - tick->at) << " ms after the tick before it: not by a tick";
      faults.push_back(out.str());
    }
  }
  return faults;
}

Bounds BoundsOfThisRun() {
  const char* emulated = std::getenv("BEAT_WINE32_EMULATED");
  if (!emulated || std::string(emulated) != "1") return {};
  const Bounds usual;
  return {3 * usual.servedWithinMs, 3 * usual.screenCatchesUpMs, 3 * usual.tickLateMs};
}

std::vector<std::string> JudgeTicks(const Account& account, Clock::time_point from,
                                    Clock::time_point to, const std::vector<Stall>& heldUp,
                                    const Bounds& bounds) {
  if (!account.fault.empty()) return {account.fault};
  std::vector<std::string> faults;
  const Clock::time_point origin = account.armings.front().at;
  const Clock::time_point dueBy = to - Duration(bounds.servedWithinMs);
  const std::vector<Stall> spans = Spans(heldUp);
  const auto place = [](const Arming& a, std::uint64_t k) {
    return a.at + Duration(a.periodMs * static_cast<double>(k));
  };
  for (const Segment& segment : Segments(account)) {
    const Arming& a = segment.arming;
    if (a.periodMs <= 0) continue;
    // The places from here on to be judged: due within the span, before
    // the next arming drops what is left.
    const Clock::time_point lastDue = std::min(segment.end, dueBy);
    std::uint64_t served = 0;  // places the ticks so far stand for
    for (const Tick* tick : segment.ticks) {
      std::uint64_t first = served + 1;
      if (account.counted) {
        served += tick->expirations;
      } else {
        // Under Wine a tick stands on the last place at or before it.
        const double age = Ms(tick->at - a.at);
        const double k = std::floor((age + ClocksMs(age)) / a.periodMs);
        const auto on = static_cast<std::uint64_t>(std::max(0.0, k));
        if (on <= served) {
          if (tick->at >= from && tick->at <= to) {
            faults.push_back("a tick at " + At(tick->at, origin) + " came before its place: " +
                             (on == 0 ? "the arming's first" : "the place before has its tick") +
                             " (armed at " + At(a.at, origin) + " for " +
                             std::to_string(a.periodMs) + " ms)");
          }
          continue;
        }
        for (std::uint64_t k2 = first; k2 < on; ++k2) {
          const Clock::time_point due = place(a, k2);
          if (due < from || due > lastDue || HeldAt(spans, due)) continue;
          faults.push_back("the place at " + At(due, origin) + " had no tick, and no meter saw " +
                           "the program held there (the next tick came at " + At(tick->at, origin) +
                           ")");
        }
        served = on;
      }
      const Clock::time_point last = place(a, served);
      if (tick->at < from || tick->at > to) continue;
      if (tick->at + Duration(ClocksMs(Ms(last - a.at))) < last) {
        faults.push_back("a tick at " + At(tick->at, origin) + " stood for a deadline due at " +
                         At(last, origin) + ", before it");
      }
      const Clock::time_point oldest = place(a, first);
      const bool held = HeldWithin(spans, oldest, tick->at);
      if (!account.counted && oldest >= from && !held && Ms(tick->at - last) > bounds.tickLateMs) {
        std::ostringstream out;
        out << "the tick at " << At(tick->at, origin) << " came " << Ms(tick->at - last)
            << " ms after its place, and no meter saw the program held: the timer is off the "
               "places of its arming (started anew where no arming was told?)";
        faults.push_back(out.str());
      }
      // Deadlines merge where the program was served late; where no meter
      // saw the machine hold it, it served its timer late by itself.
      if (account.counted && tick->expirations > 1 && oldest >= from && !held) {
        std::ostringstream out;
        out << "the read at " << At(tick->at, origin) << " stood for " << tick->expirations
            << " deadlines, the oldest due at " << At(oldest, origin)
            << ", and no meter saw the program held: it served its timer late by itself";
        faults.push_back(out.str());
      }
    }
    // The places since the last tick.
    for (std::uint64_t k = served + 1;; ++k) {
      const Clock::time_point due = place(a, k);
      if (due > lastDue) break;
      if (due < from || (!account.counted && HeldAt(spans, due))) continue;
      faults.push_back("the place at " + At(due, origin) + " had no tick within " +
                       std::to_string(static_cast<int>(bounds.servedWithinMs)) +
                       " ms: the program fell silent");
      break;
    }
  }
  if (!account.counted) {
    // What the program lit, in turn: left, then right.
    Lamps expected = kLeftLit;
    for (const Tick& tick : account.ticks) {
      if (tick.at >= from && tick.at <= to && !(tick.lamps == expected)) {
        faults.push_back("the program's tick at " + At(tick.at, origin) + " lit " +
                         Describe(tick.lamps) + ", not " + Describe(expected));
      }
      expected = tick.lamps == kLeftLit ? kRightLit : kLeftLit;
    }
  }
  return faults;
}

std::vector<std::string> JudgeScreen(const Account& account, const std::vector<Change>& screen,
                                     Clock::time_point lastReading, const Bounds& bounds) {
  if (!account.fault.empty()) return {account.fault};
  std::vector<std::string> faults;
  const Clock::time_point origin = account.armings.front().at;
  const auto& ticks = account.ticks;
  // The program's state matched to each reading: -1 before its first tick.
  std::optional<long> previous;
  for (std::size_t i = 0; i < screen.size(); ++i) {
    const Change& c = screen[i];
    if (!IsState(c.lamps)) {
      faults.push_back("the screen showed " + Describe(c.lamps) + " at " + At(c.latest, origin) +
                       ": never a state of the program's (the lamps seen apart)");
      return faults;
    }
    // The latest state of the program's by the end of the reading that
    // showed it, and after the one the screen showed before.
    std::optional<long> matched;
    const long lowest = previous ? *previous + (i > 0 ? 1 : 0) : -1;
    for (long j = static_cast<long>(ticks.size()) - 1; j >= std::max(lowest, -1L); --j) {
      const bool same = j < 0 ? c.lamps == kDark : ticks[j].lamps == c.lamps;
      const bool made = j < 0 || ticks[j].at <= c.latest + Duration(kAcrossClocksMs);
      if (same && made) {
        matched = j;
        break;
      }
    }
    if (!matched) {
      faults.push_back("the screen showed " + Describe(c.lamps) + " by " + At(c.latest, origin) +
                       (c.lamps == kDark ? ", after a tick: the lamps seen apart"
                                         : ", which the program had not lit by then, after what "
                                           "the screen showed before"));
      return faults;
    }
    previous = matched;
    // Until the reading that showed the next state began, or the last.
    const Clock::time_point stale = i + 1 < screen.size() ? screen[i + 1].earliest : lastReading;
    const auto next = static_cast<std::size_t>(*matched + 1);
    if (next < ticks.size() && ticks[next].at < stale &&
        Ms(stale - ticks[next].at) > bounds.screenCatchesUpMs) {
      std::ostringstream out;
      out << "the screen still showed " << Describe(c.lamps) << " at " << At(stale, origin) << ", "
          << Ms(stale - ticks[next].at) << " ms after the program's tick at "
          << At(ticks[next].at, origin) << " lit " << Describe(ticks[next].lamps)
          << ": it no longer follows the program";
      faults.push_back(out.str());
      return faults;
    }
  }
  return faults;
}

bool HeldLongerThanAllowed(const std::vector<Stall>& heldUp, Clock::time_point from,
                           Clock::time_point to) {
  for (const Stall& span : Spans(heldUp)) {
    const Clock::time_point a = std::max(span.from, from), b = std::min(span.to, to);
    if (b > a && Ms(b - a) > kMostHeldMs) return true;
  }
  return false;
}

std::string Describe(const Account& account, Clock::time_point origin) {
  std::ostringstream out;
  if (!account.fault.empty()) return account.fault + "\n";
  for (const Arming& a : account.armings) {
    out << "  " << At(a.at, origin) << ": armed for " << a.periodMs << " ms\n";
  }
  for (const Tick& t : account.ticks) {
    out << "  " << At(t.at, origin) << ": tick";
    if (t.expirations != 1) out << " of " << t.expirations << " deadlines";
    out << ", " << Describe(t.lamps) << "\n";
  }
  return out.str();
}

}  // namespace e2e
