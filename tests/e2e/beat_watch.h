#pragma once

// What every real-window test does to judge the beat: watch the lamps on
// the screen for a while, then hold the watch and the program's own account
// of that time to the judge (beat_judge.h). A watch during which the machine
// was held longer than the judge allows is taken again.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/account.h"
#include "tests/e2e/beat_judge.h"
#include "tests/e2e/lamps.h"

namespace e2e {

// The lamps as one reading of the screen shows them; nothing where it could
// not read.
using ReadLamps = std::function<std::optional<Lamps>()>;

struct ScreenWatch {
  std::vector<Change> changes;  // the first reading first
  Clock::time_point from, lastReading, to;
};

class BeatJudge {
 public:
  // `output` is the program's output so far; `started` was taken before it
  // started. `periods` are those the first tick arms (the slider's where it
  // starts) and every move of the slider since, as the test makes them.
  BeatJudge(std::function<std::string()> output, Clock::time_point started,
            std::vector<double> periods = {301});

  // The slider moved: the next tick arms `periodMs`.
  void SliderMoved(double periodMs) { periods_.push_back(periodMs); }

  // Watches the lamps with `read` for `duration`, or until `enough` says
  // the watch so far is enough (asked every 100 ms at most), then judges it.
  // A watch the machine was held in is taken again; the faults, each with
  // the watch and the account in lines.
  std::vector<std::string> Watch(const ReadLamps& read, std::chrono::milliseconds duration,
                                 const std::function<bool(const ScreenWatch&)>& enough = {});
  // The watch last judged.
  const ScreenWatch& LastWatch() const { return watch_; }

  // The account now, once it tells of a tick after `after` (its report
  // reaches the test a little after the tick), or after 2 s.
  Account AccountAfter(Clock::time_point after);

  // The ticks from `from` to `to`, unwatched (the window minimised), and
  // the armings so far.
  std::vector<std::string> JudgeUnwatched(Clock::time_point from, Clock::time_point to);

  // How many ticks the account tells of from `from` to `to`.
  std::size_t TicksBetween(Clock::time_point from, Clock::time_point to);

  // The first moment after `after` halfway between two places of the beat
  // timer's latest arming: the furthest from any tick.
  Clock::time_point MidGap(Clock::time_point after);

 private:
  std::vector<std::string> Judged(const ScreenWatch& watch, const Account& account) const;

  std::function<std::string()> output_;
  Clock::time_point started_;
  std::vector<double> periods_;
  Bounds bounds_ = BoundsOfThisRun();
  ScreenWatch watch_;
};

// Reads the lamps with `read` every `pause` for `duration` or until
// `enough`, keeping every change.
ScreenWatch WatchScreen(const ReadLamps& read, std::chrono::milliseconds duration,
                        const std::function<bool(const ScreenWatch&)>& enough = {},
                        std::chrono::milliseconds pause = std::chrono::milliseconds(2));

}  // namespace e2e
