/*
 * Polls the lamps on the screen, reads the program's own account from its output, and judges the
 * one against the other. A watch runs first; the account is then awaited until it tells of a tick
 * after the watch's end, and only then do the judges of beat_judge.h run. A watch in which the
 * machine was held too long is thrown away and taken again. The account is read afresh from the
 * output for each question, so only the last watch is kept between calls.
 */
#include "tests/e2e/beat_watch.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <thread>

#include "tests/e2e/stall_meter.h"

namespace e2e {

namespace {

using namespace std::chrono_literals;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Times are given from the same origin as the account's, so that the two can be compared line by
// line in a failure message.
std::string Described(const ScreenWatch& watch, Clock::time_point origin) {
  std::ostringstream out;
  out.precision(1);
  out << std::fixed << "the screen, watched from " << Ms(watch.from - origin) << " to "
      << Ms(watch.to - origin) << " ms:\n";
  for (const Change& c : watch.changes) {
    out << "  " << Ms(c.earliest - origin) << ".." << Ms(c.latest - origin)
        << " ms: " << Describe(c.lamps) << "\n";
  }
  return out.str();
}

}  // namespace

// Only changes of state are kept, each with the span in which it must have happened. The span
// opens at the start of the reading before, which may have looked at the screen right after it
// began. If readings begin at 0 and 10 and the second ends at 12 with a new state, the change lies
// between 0 and 12.
ScreenWatch WatchScreen(const ReadLamps& read, std::chrono::milliseconds duration,
                        const std::function<bool(const ScreenWatch&)>& enough,
                        std::chrono::milliseconds pause) {
  ScreenWatch watch;
  watch.from = Clock::now();
  const Clock::time_point end = watch.from + duration;
  std::optional<Clock::time_point> lastStart;
  Clock::time_point asked = watch.from;
  while (Clock::now() < end) {
    const Clock::time_point start = Clock::now();
    const std::optional<Lamps> now = read();
    const Clock::time_point done = Clock::now();
    // A reading that fails leaves lastStart alone, so the next change gets a wider span rather
    // than a wrong one.
    if (now) {
      if (watch.changes.empty() || !(watch.changes.back().lamps == *now)) {
        watch.changes.push_back({lastStart.value_or(start), done, *now});
      }
      lastStart = start;
      watch.lastReading = start;
    }
    // `enough` is asked at most once in 100 ms, and may see a watch without changes. The end is
    // set first, so that it sees a complete span.
    if (enough && done - asked >= 100ms) {
      asked = done;
      watch.to = done;
      if (enough(watch)) break;
    }
    std::this_thread::sleep_for(pause);
  }
  watch.to = Clock::now();
  return watch;
}

BeatJudge::BeatJudge(std::function<std::string()> output, Clock::time_point started,
                     std::vector<double> periods)
    : output_(std::move(output)), started_(started), periods_(std::move(periods)) {}

// Output lags behind the ticks, so the wait goes on until a tick later than `after` is told, which
// shows that the earlier ones are in. After 2 s the account is returned as it stands, faulty or
// short, for the caller to judge.
Account BeatJudge::AccountAfter(Clock::time_point after) {
  const Clock::time_point end = Clock::now() + 2s;
  while (true) {
    const std::string output = output_();  // before the time it is read by
    Account account = ReadAccount(output, started_, Clock::now());
    // A fault does not end the wait: a later reading of the output may be without it.
    const bool told =
        !account.fault.empty() ? false : !account.ticks.empty() && account.ticks.back().at > after;
    if (told || Clock::now() >= end) return account;
    std::this_thread::sleep_for(20ms);
  }
}

std::vector<std::string> BeatJudge::Judged(const ScreenWatch& watch, const Account& account) const {
  const std::vector<Stall> heldUp = MachineStalls().Stalls();
  std::vector<std::string> faults = JudgeArmings(account, periods_, heldUp);
  for (std::string& f : JudgeTicks(account, watch.from, watch.to, heldUp, bounds_)) {
    faults.push_back(std::move(f));
  }
  for (std::string& f : JudgeScreen(account, watch.changes, watch.lastReading, bounds_)) {
    faults.push_back(std::move(f));
  }
  if (watch.changes.empty()) faults.push_back("no reading of the screen could be made");
  return faults;
}

std::vector<std::string> BeatJudge::Watch(const ReadLamps& read, std::chrono::milliseconds duration,
                                          const std::function<bool(const ScreenWatch&)>& enough) {
  std::vector<std::string> faults;
  for (int attempt = 1; attempt <= kWatchTries; ++attempt) {
    watch_ = WatchScreen(read, duration, enough);
    const Account account = AccountAfter(watch_.to);
    faults = Judged(watch_, account);
    // Asked only after judging, and the faults of a held watch are dropped with it.
    if (!HeldLongerThanAllowed(MachineStalls().Stalls(), watch_.from, watch_.to)) {
      const Clock::time_point origin =
          account.armings.empty() ? started_ : account.armings.front().at;
      // Appended, not concatenated: g++ 12 warns wrongly on `"\n" + text`.
      const std::string context = std::string("\n")
                                      .append(Described(watch_, origin))
                                      .append("the program's account, from its first arming:\n")
                                      .append(Describe(account, origin));
      for (std::string& fault : faults) fault += context;
      return faults;
    }
  }
  // Reached only when each try was held. It is returned as a fault, so that a beat nobody could
  // judge does not pass.
  std::ostringstream out;
  out << "every one of " << kWatchTries << " watches was held by the machine for longer than "
      << kMostHeldMs << " ms: the beat could not be judged";
  return {out.str()};
}

std::vector<std::string> BeatJudge::JudgeUnwatched(Clock::time_point from, Clock::time_point to) {
  const Account account = AccountAfter(to);
  const std::vector<Stall> heldUp = MachineStalls().Stalls();
  std::vector<std::string> faults = JudgeArmings(account, periods_, heldUp);
  // A span the machine was held in counts no more than a watch would: only
  // the armings, which no load blurs, are judged then.
  if (!HeldLongerThanAllowed(heldUp, from, to)) {
    for (std::string& f : JudgeTicks(account, from, to, heldUp, bounds_)) {
      faults.push_back(std::move(f));
    }
  }
  const Clock::time_point origin = account.armings.empty() ? started_ : account.armings.front().at;
  for (std::string& fault : faults) {
    fault.append("\nthe program's account, from its first arming:\n")
        .append(Describe(account, origin));
  }
  return faults;
}

// The span leaves out `from` and takes in `to`, so spans that meet count no tick twice. A read
// that stands for several deadlines counts once.
std::size_t BeatJudge::TicksBetween(Clock::time_point from, Clock::time_point to) {
  const Account account = AccountAfter(to);
  return static_cast<std::size_t>(
      std::count_if(account.ticks.begin(), account.ticks.end(),
                    [&](const Tick& t) { return t.at > from && t.at <= to; }));
}

// Gives the first middle of a gap after `after`, by the last arming told; with none, `after`
// itself. For a period of 300 ms and 1000 ms since the arming, k is 3 and the result 1050, halfway
// between the places at 900 and 1200; for 1100 ms, k is 4 and the result 1350.
Clock::time_point BeatJudge::MidGap(Clock::time_point after) {
  const std::string output = output_();  // before the time it is read by
  const Account account = ReadAccount(output, started_, Clock::now());
  if (account.armings.empty()) return after;
  const Arming& a = account.armings.back();
  const double k = std::floor(Ms(after - a.at) / a.periodMs - 0.5) + 1;
  return a.at + std::chrono::duration_cast<Clock::duration>(
                    std::chrono::duration<double, std::milli>((k + 0.5) * a.periodMs));
}

}  // namespace e2e
