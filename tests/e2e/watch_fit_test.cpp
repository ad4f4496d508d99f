// How the real-window tests read a watch of the lamps: the grid fit, the
// late ticks a busy machine may cause, and the first period from the
// program's stamps. Made-up ticks on made-up times: no display is needed.

#include <gtest/gtest.h>

#include <time.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/lamps.h"
#include "tests/e2e/stall_meter.h"
#include "tests/e2e/timer_report.h"

namespace {

using namespace std::chrono_literals;
using e2e::Clock;

const Clock::time_point zero = Clock::now();

Clock::time_point At(double ms) {
  return zero +
         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms));
}

// The changes a quick watch sees of ticks that happened at `ticks` (ms), each
// reaching the screen `lags[i]` later (5 ms where none is given), from a
// dark start at 0.
std::vector<e2e::Change> Seen(const std::vector<double>& ticks, std::vector<double> lags = {}) {
  lags.resize(ticks.size(), 5);
  std::vector<e2e::Change> changes{{At(0), At(1), e2e::kDark}};
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    const double shown = ticks[i] + lags[i];
    changes.push_back({At(shown - 2), At(shown + 1), i % 2 == 0 ? e2e::kLeftLit : e2e::kRightLit});
  }
  return changes;
}

std::vector<double> Grid(double first, double period, int count, double offsetAfter = 0,
                         int offsetFrom = 1000) {
  std::vector<double> ticks;
  for (int i = 0; i < count; ++i)
    ticks.push_back(first + i * period + (i >= offsetFrom ? offsetAfter : 0));
  return ticks;
}

struct FitCase {
  const char* name;
  std::vector<double> ticks, lags;
  bool holds;
};

class GridFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(GridFit, HoldsTheBeatAndNothingElse) {
  const e2e::Beat beat = e2e::ReadBeatFromStart(Seen(GetParam().ticks, GetParam().lags));
  ASSERT_TRUE(beat.faults.empty());
  const e2e::Grid grid = e2e::FitGrid({beat}, 301, e2e::Allowance{});
  EXPECT_EQ(!grid.fault, GetParam().holds) << grid.fault.value_or("holds");
}

std::vector<double> OneLate(int count, int late, double by) {
  std::vector<double> lags(static_cast<std::size_t>(count), 5);
  lags[static_cast<std::size_t>(late)] = by;
  return lags;
}

INSTANTIATE_TEST_SUITE_P(
    Watches, GridFit,
    ::testing::Values(FitCase{"OnTime", Grid(1000, 301, 13), {}, true},
                      FitCase{"OneTickHeldBack90Ms", Grid(1000, 301, 13), OneLate(13, 6, 90), true},
                      FitCase{"OneTickHeldBack150Ms", Grid(1000, 301, 13), OneLate(13, 6, 150),
                              false},
                      FitCase{"A310MsPeriod", Grid(1000, 310, 13), {}, false},
                      FitCase{"A292MsPeriod", Grid(1000, 292, 13), {}, false},
                      FitCase{"StartedAnewHalfAPeriodOff", Grid(1000, 301, 13, 150, 7), {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The same, on a machine the meter saw held back (from, to in ms).
struct HeldCase {
  const char* name;
  std::vector<double> ticks, lags;
  std::vector<std::pair<double, double>> holdUps;
  bool holds;
};

class GridFitOnAHeldMachine : public ::testing::TestWithParam<HeldCase> {};

TEST_P(GridFitOnAHeldMachine, ExcusesOnlyWhatTheHoldUpsExplain) {
  const e2e::Beat beat = e2e::ReadBeatFromStart(Seen(GetParam().ticks, GetParam().lags));
  ASSERT_TRUE(beat.faults.empty());
  e2e::Allowance allowance;
  for (const auto& [from, to] : GetParam().holdUps) allowance.holdUps.push_back({At(from), At(to)});
  const e2e::Grid grid = e2e::FitGrid({beat}, 301, allowance);
  EXPECT_EQ(!grid.fault, GetParam().holds) << grid.fault.value_or("holds");
}

// Place 6 of a beat from 1000 ms; and the beat with places 3 and 4 made one
// tick, which came `after` ms after place 4.
constexpr double kPlace6 = 1000 + 6 * 301;
std::vector<double> PlacesThreeAndFourMerged(double after) {
  std::vector<double> ticks = Grid(1000, 301, 13);
  ticks.erase(ticks.begin() + 3);
  ticks[3] += after;
  return ticks;
}
// 12 ms in every 20 ms from `from` for `ms`: hiccups, each too short to
// matter, not one hold-up.
std::vector<std::pair<double, double>> Hiccups(double from, double ms) {
  std::vector<std::pair<double, double>> holdUps;
  for (double at = from; at < from + ms; at += 20) holdUps.push_back({at, at + 12});
  return holdUps;
}
// 100 ms every second, as a host's quota of processor time running out.
std::vector<std::pair<double, double>> EverySecond() {
  std::vector<std::pair<double, double>> holdUps;
  for (double at = 500; at < 6000; at += 1000) holdUps.push_back({at, at + 100});
  return holdUps;
}

INSTANTIATE_TEST_SUITE_P(
    Watches, GridFitOnAHeldMachine,
    ::testing::Values(
        HeldCase{"HeldBack300MsByTheMachine",
                 Grid(1000, 301, 13),
                 OneLate(13, 6, 300),
                 {{kPlace6 - 20, kPlace6 + 290}},
                 true},
        HeldCase{"HeldBack140MsByTheMachine",
                 Grid(1000, 301, 13),
                 OneLate(13, 6, 140),
                 {{kPlace6 - 10, kPlace6 + 130}},
                 true},
        HeldCase{"HeldBack160MsWhileTheMachineHiccuped", Grid(1000, 301, 13), OneLate(13, 6, 160),
                 Hiccups(kPlace6 - 10, 160), false},
        HeldCase{"A310MsPeriodWhileTheMachineHiccuped",
                 Grid(1000, 310, 13),
                 {},
                 Hiccups(900, 4000),
                 false},
        HeldCase{"HeldBack300MsWhileTheMachineRan",
                 Grid(1000, 301, 13),
                 OneLate(13, 6, 300),
                 {{kPlace6 - 200, kPlace6 - 100}, {kPlace6 + 100, kPlace6 + 400}},
                 false},
        HeldCase{"TwoPlacesMadeOneTickByAHoldUp",
                 PlacesThreeAndFourMerged(156),
                 {},
                 {{1000 + 3 * 301 - 10, 1000 + 4 * 301 + 150}},
                 true},
        HeldCase{"ATickMissingWhileTheMachineRan", PlacesThreeAndFourMerged(60), {}, {}, false},
        HeldCase{"A310MsPeriod", Grid(1000, 310, 13), {}, EverySecond(), false},
        HeldCase{
            "StartedAnewHalfAPeriodOff", Grid(1000, 301, 13, 150, 7), {}, EverySecond(), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GridFit, WatchedThroughAHoldUpUnderWineTheLampsMayBeATickBehind) {
  // Seen alternating all along: only while no one watched must the machine
  // itself vouch for a merged tick.
  const e2e::Beat beat = e2e::ReadBeatFromStart(Seen(PlacesThreeAndFourMerged(156)));
  e2e::Allowance underWine;
  underWine.holdUps.push_back({At(1000 + 3 * 301 - 10), At(1000 + 4 * 301 + 150), true});
  EXPECT_FALSE(e2e::OffGrid(beat, 301, underWine));
}

TEST(GridFit, AWatchAfterUnwatchedTimeMustStandOnTheSameGrid) {
  const e2e::Beat before = e2e::ReadBeatFromStart(Seen(Grid(1000, 301, 8)));
  // Five places later, on the grid, or a tick missing, or started anew.
  const auto after = [](double first) { return e2e::ReadBeat(Seen(Grid(first, 301, 6))); };
  const double next = 1000 + 12 * 301;  // an even place: the left lamp, as the first
  EXPECT_FALSE(e2e::OffGrid({before, after(next)}, 301, e2e::Allowance{}));
  EXPECT_TRUE(e2e::OffGrid({before, after(next + 301)}, 301, e2e::Allowance{}))
      << "a tick went missing";
  e2e::Allowance held;  // 400 ms in the middle of the unwatched time
  held.holdUps.push_back({At(next - 5 * 301), At(next - 5 * 301 + 400)});
  EXPECT_FALSE(e2e::OffGrid({before, after(next + 301)}, 301, held))
      << "a hold-up of more than a period made one tick of two";
  e2e::Allowance heldUnderWine = held;
  heldUnderWine.holdUps.front().underWine = true;
  EXPECT_TRUE(e2e::OffGrid({before, after(next + 301)}, 301, heldUnderWine))
      << "only Wine's server was held: no proof that a tick was merged, not dropped";
  EXPECT_TRUE(e2e::OffGrid({before, after(next + 150)}, 301, held))
      << "the timer was started anew, held or not";
  // Its first tick held back 160 ms, more than half a period, by a hold-up
  // too short to make a backlog: it still stands at its own place.
  e2e::Allowance heldAtFirst;
  heldAtFirst.holdUps.push_back({At(next - 10), At(next + 140)});
  const e2e::Beat late = e2e::ReadBeat(Seen(Grid(next, 301, 6), {160}));
  EXPECT_FALSE(e2e::OffGrid({before, late}, 301, heldAtFirst)) << "a held-back first tick";
  EXPECT_TRUE(e2e::OffGrid({before, after(next + 150)}, 301, e2e::Allowance{}))
      << "the timer was started anew";
}

TEST(WineHoldUps, AreReadOnTheTestsClockAndNothingElseIs) {
  timespec raw{};
  clock_gettime(CLOCK_MONOTONIC_RAW, &raw);
  const long long counter = raw.tv_sec * 10'000'000LL + raw.tv_nsec / 100;  // 100 ns steps
  const auto now = Clock::now();
  const auto line = [](long long from, long long to, const std::string& frequency) {
    return "beat-test: held back from QueryPerformanceCounter " + std::to_string(from) + " to " +
           std::to_string(to) + " of " + frequency + " a second";
  };
  const std::vector<e2e::Stall> read = e2e::ReadWineHoldUps(
      "beat-test: measuring hold-ups\r\n" + line(counter, counter + 3'000'000, "10000000") +
      "\r\n" + line(counter, counter + 1, "0") + "\n" + line(counter + 5, counter, "10000000") +
      "\nbeat-test: held back from QueryPerformanceCounter 99999999999999999999 to 1 of 1 a "
      "second\nwine: a note of its own\n");
  ASSERT_EQ(read.size(), 1U) << "only the one well-formed hold-up";
  EXPECT_LT(std::chrono::abs(read[0].from - now), 5ms) << "not on the test's clock";
  const double heldMs =
      std::chrono::duration<double, std::milli>(read[0].to - read[0].from).count();
  EXPECT_NEAR(heldMs, 300, 0.001);
}

TEST(PlacesHeld, CountsTheHeldTimeWithinTheSpanOnce) {
  e2e::Allowance allowance;
  allowance.holdUps = {{At(100), At(500)}, {At(300), At(800)}, {At(2900), At(3500)}};
  // 700 ms, and 100 ms of the last before the span ends: two periods.
  EXPECT_EQ(e2e::PlacesHeld(allowance, At(0), At(3000), 301), 2U);
  EXPECT_EQ(e2e::PlacesHeld(e2e::Allowance{}, At(0), At(3000), 301), 0U);
}

// The timer armed at 0 ms, and anew by the first tick at `tick` ms.
e2e::FirstPeriod Armed(double tick, double periodMs = 301) {
  return {At(0), e2e::TimerArming{At(tick), periodMs}};
}

TEST(FirstPeriod, FromTheProgramsStampsIsASecondOrALittleLate) {
  const auto faults = [](double tick) { return e2e::FirstPeriodFaults(Armed(tick)).size(); };
  EXPECT_EQ(faults(1000), 0U);
  EXPECT_EQ(faults(1000 + e2e::kFirstTickLateMs), 0U);
  EXPECT_EQ(faults(400), 1U) << "short";
  EXPECT_EQ(faults(1301), 1U) << "a whole period late";
  EXPECT_EQ(e2e::FirstPeriodFaults({At(0), std::nullopt}).size(), 1U) << "no first tick";
  // Late by the time the machine was held, and no more.
  e2e::Allowance held;
  held.holdUps = {{At(200), At(2200), true}};
  EXPECT_EQ(e2e::FirstPeriodFaults(Armed(3100), held).size(), 0U);
  EXPECT_EQ(e2e::FirstPeriodFaults(Armed(3400), held).size(), 1U) << "late beyond the hold";
  EXPECT_EQ(e2e::FirstPeriodFaults(Armed(900), held).size(), 1U) << "short even so";
}

TEST(FirstPeriod, TheFirstTickArmsTheSlidersPeriodHoweverLateItCame) {
  const auto faults = [](double period, double tick = 1000) {
    return e2e::FirstPeriodFaults(Armed(tick, period)).size();
  };
  EXPECT_EQ(faults(301), 0U);
  EXPECT_EQ(faults(310), 1U) << "a period a little long";
  EXPECT_EQ(faults(1000), 1U) << "the default period armed again";
  EXPECT_EQ(faults(310, 1400), 2U) << "late, and the wrong period";
}

TEST(FirstPeriod, OnTheScreenTheGridStartsNoSoonerThanASecondAfterTheStart) {
  const auto faults = [](double first) {
    const e2e::Beat beat = e2e::ReadBeatFromStart(Seen(Grid(first, 301, 10)));
    const e2e::Grid grid = e2e::FitGrid({beat}, 301, e2e::Allowance{});
    return e2e::FirstTickOnScreenFaults(beat, grid, At(0), e2e::Allowance{}).size();
  };
  EXPECT_EQ(faults(1000), 0U);
  EXPECT_EQ(faults(400), 1U) << "short";
  EXPECT_EQ(faults(1400), 1U) << "late";
}

TEST(FirstWatch, FoundLateItTakesTheStartFromTheProgramAlone) {
  const std::vector<e2e::Change> seen = Seen(Grid(1000, 301, 10));
  const std::vector<e2e::Change> late(seen.begin() + 4, seen.end());  // found after three ticks
  e2e::TimerReport report{Armed(1000), ""};
  EXPECT_TRUE(e2e::CheckFirstWatch(late, At(-50), At(1900), &report, {25}).faults.empty())
      << "a window found late failed a correct program";
  report.first->firstTick->at = At(400);
  EXPECT_FALSE(e2e::CheckFirstWatch(late, At(-50), At(1900), &report, {25}).faults.empty());
  report.first->armed = At(2000);
  EXPECT_FALSE(e2e::CheckFirstWatch(late, At(-50), At(1900), &report, {25}).faults.empty())
      << "armed after the window was shown";
}

TEST(FirstWatch, AFirstReadingPutOffPastTheFirstTickReadsAsAWatchFoundLate) {
  const std::vector<e2e::Change> seen = Seen(Grid(1000, 301, 10));
  // Found at 500 ms, but the first reading ended only at 1006 ms, showing
  // the first tick.
  const std::vector<e2e::Change> putOff(seen.begin() + 1, seen.end());
  e2e::TimerReport report{Armed(1000), ""};
  const e2e::FirstWatch first = e2e::CheckFirstWatch(putOff, At(-50), At(500), &report, {25});
  EXPECT_TRUE(first.faults.empty()) << first.faults.front();
}

TEST(FirstWatch, EveryTickInALongHoldUpsBacklogIsJudgedByNoGrid) {
  // Off any grid of 301 ms (a 400 ms period), but all within the backlog of
  // a hold-up from before the first place to after the last.
  const std::vector<e2e::Change> seen = Seen(Grid(1000, 400, 5));
  e2e::TimerReport report{Armed(1000), ""};
  e2e::Allowance held{25};
  held.holdUps = {{At(950), At(2700), true}};
  const e2e::FirstWatch first = e2e::CheckFirstWatch(seen, At(-50), At(500), &report, held);
  EXPECT_TRUE(first.grid.allInABacklog);
  EXPECT_TRUE(first.faults.empty()) << first.faults.front();
  EXPECT_FALSE(e2e::CheckFirstWatch(seen, At(-50), At(500), &report, {25}).faults.empty())
      << "not held, the same ticks are off the grid";
}

TEST(FirstWatch, ATickThatKeepsThePeriodMustNotStartTheTimerAnew) {
  const std::vector<e2e::Change> seen = Seen(Grid(1000, 301, 10));
  e2e::TimerReport report{Armed(1000), ""};
  report.first->armedAgain = {At(1301)};
  EXPECT_FALSE(e2e::CheckFirstWatch(seen, At(-50), At(500), &report, {25}).faults.empty());
  report.first->armedAgain = {seen.back().latest + 1ms};
  EXPECT_TRUE(e2e::CheckFirstWatch(seen, At(-50), At(500), &report, {25}).faults.empty())
      << "after the watch, the slider may have moved";
}

// A line of the Linux program's report (its clock is the test's) or of the
// Windows probe's (Wine's performance counter, written in text mode), `ago`
// before now.
std::string Arming(bool wine, Clock::duration ago, int periodMs, int timer) {
  const std::string what =
      ", period " + std::to_string(periodMs) + " ms, timer " + std::to_string(timer);
  if (!wine) {
    const auto ns = std::chrono::nanoseconds((Clock::now() - ago).time_since_epoch()).count();
    return "beat-test: timer started at CLOCK_MONOTONIC " + std::to_string(ns) + " ns" + what +
           "\n";
  }
  timespec raw{};
  clock_gettime(CLOCK_MONOTONIC_RAW, &raw);
  const long long counter = raw.tv_sec * 10'000'000LL + raw.tv_nsec / 100 -
                            std::chrono::nanoseconds(ago).count() / 100;  // 100 ns steps
  return "beat-test: timer started at QueryPerformanceCounter " + std::to_string(counter) +
         " of 10000000 a second" + what + "\r\n";
}

TEST(TimerReport, PairsTheBeatTimersArmingsByTimer) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> armings;  // period, timer; 100 ms apart
    std::optional<int> firstTickPeriod;
    std::size_t armedAgain;
  };
  const std::vector<Case> cases{
      {"the default period, then the slider's", {{1000, 3}, {301, 3}}, 301, 0},
      {"another timer between", {{1000, 3}, {1000, 5}, {301, 3}}, 301, 0},
      {"a wrong period", {{1000, 3}, {310, 3}}, 310, 0},
      {"started anew on a later tick", {{1000, 3}, {301, 3}, {301, 3}}, 301, 1},
      {"no first tick yet", {{1000, 3}}, std::nullopt, 0},
  };
  for (const bool wine : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(wine ? "under Wine: " : "on Linux: ") + c.what);
      std::string output;
      auto ago = 100ms * c.armings.size();
      for (const auto& [period, timer] : c.armings) {
        output += Arming(wine, ago, period, timer);
        ago -= 100ms;
      }
      const auto now = Clock::now();
      const e2e::TimerReport report = e2e::ReadTimerReport(output, now - 1s, now + 1s);
      ASSERT_TRUE(report.first) << report.why;
      const double armedAgo =
          std::chrono::duration<double, std::milli>(now - report.first->armed).count();
      EXPECT_NEAR(armedAgo, 100.0 * c.armings.size(), 30);  // the lines are 100 ms apart
      ASSERT_EQ(report.first->firstTick.has_value(), c.firstTickPeriod.has_value());
      if (c.firstTickPeriod) {
        EXPECT_EQ(report.first->firstTick->periodMs, *c.firstTickPeriod);
      }
      EXPECT_EQ(report.first->armedAgain.size(), c.armedAgain);
    }
  }
}

TEST(TimerReport, LeavesALineStillBeingWrittenForTheNextRead) {
  const auto now = Clock::now();
  // Timer 12's arming, cut short after "timer 1".
  std::string cut = Arming(false, 100ms, 301, 12);
  cut.resize(cut.size() - 2);
  const std::string output = Arming(false, 300ms, 1000, 1) + Arming(false, 200ms, 301, 1) + cut;
  const e2e::TimerReport report = e2e::ReadTimerReport(output, now - 1s, now + 1s);
  ASSERT_TRUE(report.first) << report.why;
  EXPECT_TRUE(report.first->armedAgain.empty()) << "timer 12 read as timer 1";
}

TEST(TimerReport, ReadsWinesPerformanceCounterOnTheTestsClock) {
  const auto now = Clock::now();
  const std::string output = Arming(true, 0ms, 1000, 1);
  const e2e::TimerReport report = e2e::ReadTimerReport(output, now - 1s, now + 1s);
  ASSERT_TRUE(report.first) << report.why;
  EXPECT_LT(std::chrono::abs(report.first->armed - now), 2ms);
  EXPECT_FALSE(e2e::ReadTimerReport(output, now + 100ms, now + 1s).first) << "before the start";
}

}  // namespace
