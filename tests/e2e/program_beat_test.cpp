// How the real-window tests judge a beat by the program's own account of
// its ticks (the Windows probe's reports) and what the screen made of them.
// Made-up ticks, hold-ups and readings: no display is needed.

#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/lamps.h"
#include "tests/e2e/program_beat.h"
#include "tests/e2e/timer_report.h"

namespace {

using e2e::Clock;

const Clock::time_point zero = Clock::now();

Clock::time_point At(double ms) {
  return zero +
         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms));
}

// Ticks of the program at `at` (ms), alternating from the left lamp.
std::vector<e2e::Change> Served(const std::vector<double>& at) {
  std::vector<e2e::Change> ticks;
  for (std::size_t i = 0; i < at.size(); ++i) {
    ticks.push_back({At(at[i]), At(at[i]), i % 2 == 0 ? e2e::kLeftLit : e2e::kRightLit});
  }
  return ticks;
}

// A quick watch of the screen from `from` to `to` ms: each tick of the
// program in it shown 5 ms after it was served, or `lateBy` later for the
// one at `late`, or not at all for the one at `hidden` (then the next tick
// shows no change either, as the lamps end as they were).
e2e::Beat Shown(const std::vector<e2e::Change>& served, double from, double to, double late = -1,
                double lateBy = 0, double hidden = -1) {
  e2e::Beat watch;
  for (const e2e::Change& tick : served) {
    const double at = std::chrono::duration<double, std::milli>(tick.earliest - zero).count();
    if (at < from || at > to || at == hidden) continue;
    if (!watch.ticks.empty() && watch.ticks.back().lamps == tick.lamps) continue;
    const double shown = at + 5 + (at == late ? lateBy : 0);
    watch.ticks.push_back({At(shown - 2), At(shown + 1), tick.lamps});
  }
  return watch;
}

std::vector<double> Places(double first, double period, int count) {
  std::vector<double> at;
  for (int i = 0; i < count; ++i) at.push_back(first + i * period);
  return at;
}

std::vector<double> Without(std::vector<double> at, double from, double to) {
  std::erase_if(at, [&](double ms) { return ms > from && ms < to; });
  return at;
}

// The tick at `was` served at `now` instead, and one more at `more`.
std::vector<double> Later(std::vector<double> at, double was, double now, double more = -1) {
  for (double& ms : at) ms = ms == was ? now : ms;
  if (more >= 0) at.push_back(more);
  std::sort(at.begin(), at.end());
  return at;
}

e2e::Stall HeldUnderWine(double from, double to) { return {At(from), At(to), true}; }

e2e::Allowance With(std::vector<e2e::Stall> holdUps) {
  e2e::Allowance allowance;
  allowance.holdUps = std::move(holdUps);
  return allowance;
}

struct ProgramCase {
  const char* name;
  std::vector<double> served;  // ms
  // The screen, watched from 1000 to 4700 ms (the program's ticks judged to
  // 4712 ms): the late, the late by, the hidden.
  double late, lateBy, hidden;
  std::vector<e2e::Stall> holdUps;
  bool holds;
};

void PrintTo(const ProgramCase& given, std::ostream* out) { *out << given.name; }

class ByTheProgram : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ByTheProgram, HoldsTheBeatAndWhatTheScreenMadeOfIt) {
  const ProgramCase& given = GetParam();
  const std::vector<e2e::Change> served = Served(given.served);
  const e2e::Beat screen = Shown(served, 1000, 4700, given.late, given.lateBy, given.hidden);
  const e2e::ProgramBeat judged =
      e2e::JudgeByTheProgram(served, screen, 301, With(given.holdUps), At(1000), At(4712));
  std::string faults;
  for (const std::string& fault : judged.faults) faults += fault + "\n";
  EXPECT_EQ(judged.faults.empty(), given.holds) << faults;
}

const std::vector<double> kOnTime = Places(1000, 301, 13);

INSTANTIATE_TEST_SUITE_P(
    Cases, ByTheProgram,
    ::testing::Values(
        ProgramCase{"OnTime", kOnTime, -1, 0, -1, {}, true},
        // The first tick served late, the next on time again.
        ProgramCase{"FirstServedLate", Later(kOnTime, 1000, 1046), -1, 0, -1, {}, true},
        // The program's first tick, which only ends the first period, came
        // 170 ms after the watch began, more than the lag and a late tick
        // (125 ms): the next is due a period after it, not after the watch's
        // start. Silence is counted from it: 426 ms (a period, the lag, a
        // late tick) may pass before the next, 430 may not.
        ProgramCase{"FirstTickInTheWatch", Places(1170, 301, 12), -1, 0, -1, {}, true},
        ProgramCase{"NextTickLateAfterAFirstInTheWatch",
                    Later(Places(1590, 301, 11), 1590, 1590, 1170),
                    -1,
                    0,
                    -1,
                    {},
                    true},
        ProgramCase{"SilentAfterAFirstTickInTheWatch",
                    Later(Places(1600, 301, 11), 1600, 1600, 1170),
                    -1,
                    0,
                    -1,
                    {},
                    false},
        // Its first tick after the watch: nothing at all in it.
        ProgramCase{"FirstTickAfterTheWatch", {4800, 5101}, -1, 0, -1, {}, false},
        // Served on time, shown late: a hold-up after the tick was served
        // explains it, as under Wine on a busy machine; nothing else does.
        ProgramCase{
            "ShownLateAfterAHoldUp", kOnTime, 2806, 150, -1, {HeldUnderWine(2816, 2966)}, true},
        ProgramCase{"ShownLateWhileTheMachineRan", kOnTime, 2806, 150, -1, {}, false},
        // Right after a long hold-up, Wine's server and the X server catch up
        // on what waited: the next ticks to show are not judged.
        ProgramCase{"ShownLateRightAfterALongHoldUp",
                    kOnTime,
                    2806,
                    150,
                    -1,
                    {HeldUnderWine(2400, 2700)},
                    true},
        // Two ticks served before the window could paint: one never shows.
        ProgramCase{"NotShownWhileHeldUntilTheNext",
                    kOnTime,
                    -1,
                    0,
                    2806,
                    {HeldUnderWine(2810, 3100)},
                    true},
        ProgramCase{"NotShownWhileTheMachineRan", kOnTime, -1, 0, 2806, {}, false},
        // The timer made one tick of two places while the machine was held,
        // as soon as it ran again: the lamps stand a tick behind the places.
        ProgramCase{"TwoPlacesMadeOneTickByAHoldUp",
                    Later(Without(kOnTime, 2800, 2810), 3107, 3110),
                    -1,
                    0,
                    -1,
                    {HeldUnderWine(2790, 3110)},
                    true},
        ProgramCase{
            "ATickMissingWhileTheMachineRan", Without(kOnTime, 2800, 2810), -1, 0, -1, {}, false},
        // Held for four places, the timer fired once as soon as it ran again.
        ProgramCase{"HeldForFourPlaces",
                    Later(Without(kOnTime, 1700, 3150), 3408, 3408, 3205),
                    -1,
                    0,
                    -1,
                    {HeldUnderWine(1750, 3200)},
                    true},
        // Ticks dropped for a while (as while minimised): hold-ups here and
        // there, none a period long, do not explain it (six places, so the
        // lamps' parity after it is right), nor does one that ended more
        // than a period before the next tick.
        ProgramCase{
            "SilentForSixPlaces",
            Without(kOnTime, 1700, 3500),
            -1,
            0,
            -1,
            {HeldUnderWine(2000, 2200), HeldUnderWine(2600, 2700), HeldUnderWine(3100, 3250)},
            false},
        ProgramCase{"SilentForSixPlacesMostlyHeld",
                    Without(kOnTime, 1700, 3500),
                    -1,
                    0,
                    -1,
                    {HeldUnderWine(1950, 3200)},
                    false},
        // Held now and then, the last hold-up just before the next tick:
        // the machine ran for longer than a period between them.
        ProgramCase{
            "SilentWhileHeldNowAndThen",
            Without(kOnTime, 1700, 3500),
            -1,
            0,
            -1,
            {HeldUnderWine(1700, 1800), HeldUnderWine(2500, 2600), HeldUnderWine(3350, 3650)},
            false},
        // A stream of short hold-ups excuses only their own time.
        ProgramCase{
            "SilentThroughShortHoldUps",
            Without(kOnTime, 1700, 3500),
            -1,
            0,
            -1,
            {HeldUnderWine(1900, 1920), HeldUnderWine(2300, 2320), HeldUnderWine(2700, 2720),
             HeldUnderWine(3100, 3120), HeldUnderWine(3500, 3520)},
            false},
        ProgramCase{"ATickMissingWithAShortHoldUpInTheGap",
                    Without(kOnTime, 2800, 2810),
                    -1,
                    0,
                    -1,
                    {HeldUnderWine(2700, 2800)},
                    false},
        // A place with no tick of its own, a long hold-up after it: its
        // tick was late into the hold-up and made one with the next. From
        // the place to the next tick the machine ran for no longer than
        // the lag and a late tick's bound (61 ms here), and that is one
        // more late tick; it ran 141 ms in the second case: a tick went
        // missing (an earlier hold-up keeps the gap short enough).
        ProgramCase{"APlaceMadeOneWithTheNextByALateTick", Without(kOnTime, 2800, 2810), -1, 0,
                    -1, {HeldUnderWine(2840, 3080)}, true},
        // The same within a run: the hold-ups, each shorter than half a
        // period, do not cut it, and the ticks after it stand on their own
        // places, not a place behind.
        ProgramCase{"APlaceMadeOneWithTheNextWithinARun",
                    Without(kOnTime, 2800, 2810),
                    -1,
                    0,
                    -1,
                    {HeldUnderWine(2830, 2930), HeldUnderWine(2940, 3040)},
                    true},
        // Late by almost a period, through hold-ups: it keeps its place,
        // and the next tick, a moment later, has its own.
        ProgramCase{"LateByAlmostAPeriodKeepsItsPlace",
                    Later(kOnTime, 2806, 3104),
                    -1,
                    0,
                    -1,
                    {HeldUnderWine(2850, 2950), HeldUnderWine(2960, 3060)},
                    true},
        // Two in a row, each the tick before the next place's.
        ProgramCase{"TwoTicksLateByAlmostAPeriodInARow",
                    Later(Later(kOnTime, 2806, 3104), 3107, 3405),
                    -1,
                    0,
                    -1,
                    {HeldUnderWine(2850, 2950), HeldUnderWine(2960, 3060), HeldUnderWine(3150, 3250),
                     HeldUnderWine(3260, 3360)},
                    true},
        // But a place with no tick, and two on the next, is a tick too many.
        ProgramCase{"AnExtraTickAfterAMissingOne",
                    Later(Without(kOnTime, 2800, 2810), 3107, 3107, 3130),
                    -1,
                    0,
                    -1,
                    {HeldUnderWine(2830, 2930), HeldUnderWine(2940, 3040)},
                    false},
        // The grid is the one most ticks are on time on, not the first's,
        // also where a place made one with the next right after it.
        ProgramCase{"FirstJudgedTickServedLate", Later(kOnTime, 1301, 1421), -1, 0, -1, {}, true},
        // Most ticks a little late, two later still: the grid is the one
        // on time tick's, not one that puts it before its place.
        ProgramCase{"MostTicksALittleLate",
                    [] {
                      std::vector<double> at = kOnTime;
                      for (std::size_t i = 2; i < at.size(); ++i) at[i] += i == 4 || i == 8 ? 40 : 20;
                      return at;
                    }(),
                    -1,
                    0,
                    -1,
                    {},
                    true},
        // Each but the first judged late after a hold-up at its place: late
        // only by the time held, so the grid is still the first's.
        ProgramCase{"ManyLateOnlyByTheirHoldUps",
                    [] {
                      std::vector<double> at = kOnTime;
                      for (std::size_t i = 2; i < at.size(); ++i) at[i] += 60;
                      return at;
                    }(),
                    -1,
                    0,
                    -1,
                    [] {
                      std::vector<e2e::Stall> held;
                      for (int i = 2; i < 13; ++i) {
                        held.push_back(HeldUnderWine(1000 + i * 301, 1050 + i * 301));
                      }
                      return held;
                    }(),
                    true},
        ProgramCase{"FirstJudgedTickServedLateThenAPlaceMadeOneWithTheNext",
                    Later(Without(kOnTime, 1600, 1610), 1301, 1350),
                    -1,
                    0,
                    -1,
                    {HeldUnderWine(1630, 1730), HeldUnderWine(1740, 1840)},
                    true},
        // The program's counter runs a little fast against the test's clock
        // (330 parts in a million): after the place made one with the next,
        // the ticks stand a little before their own places.
        ProgramCase{"APlaceMadeOneWithTheNextOnADriftingCounter",
                    Without(Places(1000, 300.9, 13), 2800, 2810),
                    -1,
                    0,
                    -1,
                    {HeldUnderWine(2830, 2930), HeldUnderWine(2940, 3040)},
                    true},
        ProgramCase{"ATickMissingWithAHoldUpAfterItsPlace",
                    Without(kOnTime, 2800, 2810),
                    -1,
                    0,
                    -1,
                    {HeldUnderWine(2600, 2700), HeldUnderWine(2850, 3010)},
                    false},
        // Such a place counts among the late ticks: with two more a third
        // of a period late, more than one in five are.
        ProgramCase{"APlaceMadeOneWithTheNextAndTwoLateTicks",
                    Later(Later(Without(kOnTime, 2800, 2810), 1903, 1963), 3709, 3769),
                    -1,
                    0,
                    -1,
                    {HeldUnderWine(2840, 3080)},
                    false},
        // A tick a little late that then waited out a hold-up is late only
        // by the time the machine ran; hold-ups here and there excuse only
        // their own length.
        ProgramCase{"LateIntoAHoldUp", Later(kOnTime, 2806, 2996), -1, 0, -1,
                    {HeldUnderWine(2846, 2996)}, true},
        ProgramCase{"LateThroughShortHoldUps",
                    Later(kOnTime, 2806, 3006),
                    -1,
                    0,
                    -1,
                    {HeldUnderWine(2600, 2700), HeldUnderWine(2850, 2880), HeldUnderWine(2930, 2960)},
                    false},
        // The program stopped, with or without short hold-ups after.
        ProgramCase{"FellSilent", Without(kOnTime, 2600, 5000), -1, 0, -1, {}, false},
        ProgramCase{"FellSilentThroughShortHoldUps",
                    Without(kOnTime, 2600, 5000),
                    -1,
                    0,
                    -1,
                    {HeldUnderWine(2800, 2850), HeldUnderWine(3200, 3250), HeldUnderWine(3600, 3650),
                     HeldUnderWine(4000, 4050), HeldUnderWine(4400, 4450)},
                    false},
        // Served twice, the second time a moment later.
        ProgramCase{"TwoTicksOnOnePlace", Later(kOnTime, 2806, 2806, 2830), -1, 0, -1, {}, false},
        ProgramCase{"A310MsPeriod", Places(1000, 310, 13), -1, 0, -1, {}, false},
        ProgramCase{"StartedAnewHalfAPeriodOff",
                    [] {
                      std::vector<double> at = kOnTime;
                      for (std::size_t i = 7; i < at.size(); ++i) at[i] += 150;
                      return at;
                    }(),
                    -1,
                    0,
                    -1,
                    {},
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

// Emulated, a tick may be late by more than a period: one that came past
// the next place made one tick of the two, and that is one late tick; two
// places in a row are more than a tick that late.
TEST(ByTheProgram, EmulatedATickLatePastTheNextPlaceMadeOneWithIt) {
  e2e::Allowance emulated;
  emulated.lagMs = 50;
  emulated.mostLateMs = 350;
  const auto faults = [&](const std::vector<double>& at) {
    const std::vector<e2e::Change> served = Served(at);
    return e2e::JudgeByTheProgram(served, Shown(served, 1000, 4700), 301, emulated, At(1000),
                                  At(4712))
        .faults;
  };
  EXPECT_TRUE(faults(Without(kOnTime, 2800, 2810)).empty());
  EXPECT_FALSE(faults(Without(kOnTime, 2800, 3110)).empty());
  EXPECT_FALSE(faults(Later(Without(kOnTime, 2800, 2810), 3107, 3107, 3130)).empty())
      << "a tick too many";
}

TEST(ByTheProgram, TheScreenShowsWhatTheProgramLitWhenItDid) {
  const std::vector<e2e::Change> served = Served(kOnTime);
  const auto faults = [&](const e2e::Beat& screen) {
    return e2e::JudgeByTheProgram(served, screen, 301, {}, At(1000), At(4800)).faults;
  };
  EXPECT_TRUE(faults(Shown(served, 1000, 4700)).empty());
  // Every tick 60 ms late: more than a busy machine holds back.
  e2e::Beat late = Shown(served, 1000, 4700);
  for (e2e::Change& tick : late.ticks) {
    tick.earliest += std::chrono::milliseconds(60);
    tick.latest += std::chrono::milliseconds(60);
  }
  EXPECT_FALSE(faults(late).empty()) << "every tick late";
  // The window stopped painting while the timer went on.
  EXPECT_FALSE(faults(Shown(served, 1000, 2500)).empty()) << "the window froze";
  EXPECT_FALSE(faults(e2e::Beat{}).empty()) << "the window never painted";
  // A change before the program made it.
  e2e::Beat ahead = Shown(served, 1000, 4700);
  ahead.ticks[6].earliest -= std::chrono::milliseconds(250);
  ahead.ticks[6].latest -= std::chrono::milliseconds(250);
  EXPECT_FALSE(faults(ahead).empty()) << "a change ahead of the program";
}

TEST(ByTheProgram, ATickServedWhileTheFirstReadingWasTakenMayAlreadyBeInIt) {
  const std::vector<e2e::Change> served = Served(kOnTime);
  // The first reading, from 1295 to 1310 ms, already shows the tick served
  // at 1301 ms; the later ones each show a tick 5 ms after it was served.
  std::vector<e2e::Change> readings{{At(1295), At(1310), served[1].lamps}};
  for (const e2e::Change& shown : Shown(served, 1500, 4700).ticks) readings.push_back(shown);
  const e2e::Beat screen = e2e::ReadBeat(readings);
  const auto judged = e2e::JudgeByTheProgram(served, screen, 301, {}, At(1295), At(4800));
  EXPECT_TRUE(judged.faults.empty()) << judged.faults.front();
  // The ticks after the first reading are judged all the same.
  readings.resize(1);
  for (const e2e::Change& shown : Shown(served, 1500, 4700, -1, 0, kOnTime[5]).ticks) {
    readings.push_back(shown);
  }
  EXPECT_FALSE(e2e::JudgeByTheProgram(served, e2e::ReadBeat(readings), 301, {}, At(1295), At(4800))
                   .faults.empty())
      << "a tick never shown";
}

TEST(ByTheProgram, ItsOwnTicksMustAlternate) {
  std::vector<e2e::Change> twice = Served(kOnTime);
  twice[5].lamps = twice[4].lamps;
  EXPECT_FALSE(e2e::JudgeByTheProgram(twice, Shown(twice, 1000, 4700), 301, {}, At(1000), At(4800))
                   .faults.empty());
}

TEST(NeverSilent, OnTheScreenASlowReadingWidensATicksSpanNotTheGap) {
  // The screen's ticks as readings bound them: the second seen only by a
  // reading that took 550 ms.
  const auto span = [](double earliest, double latest, const e2e::Lamps& lamps) {
    return e2e::Change{At(earliest), At(latest), lamps};
  };
  const std::vector<e2e::Change> seen{span(1000, 1010, e2e::kLeftLit),
                                      span(1050, 1600, e2e::kRightLit),
                                      span(1610, 1620, e2e::kLeftLit)};
  const auto silences = [&seen](double until) {
    std::vector<std::string> faults;
    e2e::CheckNeverSilent(seen, "no tick reached the screen", 301, e2e::Allowance{35}, At(0),
                          At(1000), At(until), faults);
    return faults;
  };
  EXPECT_TRUE(silences(1900).empty()) << silences(1900).front();
  EXPECT_EQ(silences(2500).size(), 1U) << "the beat stopped after the third tick";
}

TEST(ProgramTicks, AreReadOnTheTestsClockWithTheLampsTheyLeft) {
  timespec raw{};
  clock_gettime(CLOCK_MONOTONIC_RAW, &raw);
  const long long counter = raw.tv_sec * 10'000'000LL + raw.tv_nsec / 100;  // 100 ns steps
  const Clock::time_point started = Clock::now() - std::chrono::seconds(1);
  const auto line = [](long long at, const char* lamps) {
    return "beat-test: tick at QueryPerformanceCounter " + std::to_string(at) +
           " of 10000000 a second, lamps " + lamps + "\r\n";
  };
  const e2e::ProgramTicks read = e2e::ReadProgramTicks(
      line(counter - 3'010'000, "0000ff 000000") + "wine: a note of its own\n" +
          line(counter, "000000 008000") + "beat-test: tick at QueryPerformanceCounter 1 of 0\n",
      started, Clock::now() + std::chrono::seconds(1));
  ASSERT_TRUE(read.why.empty()) << read.why;
  ASSERT_EQ(read.ticks.size(), 2U) << "only the two well-formed ticks";
  EXPECT_EQ(read.ticks[0].lamps, e2e::kLeftLit);
  EXPECT_EQ(read.ticks[1].lamps, e2e::kRightLit);
  const auto apart = read.ticks[1].earliest - read.ticks[0].earliest;
  EXPECT_NEAR((std::chrono::duration<double, std::milli>(apart).count()), 301, 0.001);
  EXPECT_LT(std::chrono::abs(read.ticks[1].earliest - Clock::now()), std::chrono::milliseconds(50))
      << "not on the test's clock";
  // A stamp from before the program started is on another clock.
  EXPECT_FALSE(
      e2e::ReadProgramTicks(line(counter - 50'000'000, "0000ff 000000"), started, Clock::now())
          .why.empty());
}

}  // namespace
