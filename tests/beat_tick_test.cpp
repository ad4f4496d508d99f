/*
 * Checks the beat on a simulated clock: which lamp a tick lights, when ticks come, and what
 * remains when the desktop refuses a timer. The tests move time with desktop.Advance and the
 * slider with MoveSlider, then compare tick times, BeatPhase and lamp colours. The running timer
 * takes up a new slider position only in its next tick, so a move changes the pace one gap late.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "tests/support/beat_fixture.h"
#include "ui/errors.h"

namespace {

using ui::clBlack;
using ui::clGreen;
using ui::clRed;

struct PhaseCase {
  std::int32_t before;
  std::int32_t after;
  ui::TColor left;
  ui::TColor right;
};
void PrintTo(const PhaseCase& c, std::ostream* os) { *os << "phase " << c.before; }

class PhaseTable : public BeatWindowTest, public ::testing::WithParamInterface<PhaseCase> {};

TEST_P(PhaseTable, TickFlipsPhaseAndLightsOneLamp) {
  const PhaseCase& c = GetParam();
  BeatPhase = c.before;
  Form1->Timer1Timer(Form1->Timer1);
  EXPECT_EQ(BeatPhase, c.after);
  EXPECT_EQ(Form1->Shape1->Brush().Color(), c.left);
  EXPECT_EQ(Form1->Shape2->Brush().Color(), c.right);
  EXPECT_EQ(LeftLamp(), c.left) << "the desktop shows the new colour";
  EXPECT_EQ(RightLamp(), c.right);
}

// The third row shows that a phase outside 0 and 1 is accepted: -3 goes to 1 and lights the right
// lamp, just as 0 does.
INSTANTIATE_TEST_SUITE_P(Beat, PhaseTable,
                         ::testing::Values(PhaseCase{1, 0, clRed, clBlack},
                                           PhaseCase{0, 1, clBlack, clGreen},
                                           PhaseCase{-3, 1, clBlack, clGreen}));

using BeatTick = BeatWindowTest;

TEST_F(BeatTick, LampsAlternateFromStartLeftRedFirst) {
  EXPECT_EQ(LeftLamp(), clBlack);
  EXPECT_EQ(RightLamp(), clBlack);
  desktop.Advance(999);
  EXPECT_TRUE(Ticks().empty());
  EXPECT_EQ(LeftLamp(), clBlack);

  for (int tick = 1; tick <= 8; ++tick) {
    // The first step completes the default period, 999 + 1 = 1000 ms; after that the untouched
    // slider gives gaps of 301 ms, so each step ends exactly on a tick.
    desktop.Advance(tick == 1 ? 1 : 301);
    ASSERT_EQ(Ticks().size(), static_cast<std::size_t>(tick));
    const bool odd = tick % 2 == 1;
    EXPECT_EQ(LeftLamp(), odd ? clRed : clBlack) << "tick " << tick;
    EXPECT_EQ(RightLamp(), odd ? clBlack : clGreen) << "tick " << tick;
  }
}

TEST_F(BeatTick, AfterTheFirstTickExactlyOneLampIsLitWhateverTheSlider) {
  desktop.Advance(1000);
  const int positions[] = {1000, 1, 500, 999, 700, 1000, 2, 1000};
  for (int position : positions) {
    desktop.MoveSlider("TrackBar1", position);
    // A step of 1000 ms is as long as the slowest gap (position 1), while at position 1000 it
    // spans many ticks of 1 ms.
    for (int i = 0; i < 5; ++i) {
      desktop.Advance(1000);
      const bool leftLit = LeftLamp() != clBlack;
      const bool rightLit = RightLamp() != clBlack;
      ASSERT_NE(leftLit, rightLit) << "at " << desktop.Now() << " ms";
    }
  }
}

struct PaceCase {
  int position;
  std::uint64_t gap;
};
void PrintTo(const PaceCase& c, std::ostream* os) { *os << "position " << c.position; }

class Pace : public BeatWindowTest, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(Pace, FirstGapIsTheDefaultThenTheSliderSetsIt) {
  desktop.MoveSlider("TrackBar1", GetParam().position);
  // For position 700 this is 1000 + 3 x 301 = 1903 ms, with ticks at 1000, 1301, 1602 and 1903:
  // the last falls on the final millisecond.
  desktop.Advance(1000 + 3 * GetParam().gap);
  ASSERT_EQ(Ticks().size(), 4U);
  EXPECT_EQ(Ticks()[0], 1000U) << "the first tick comes at the default period";
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(Gap(i), GetParam().gap);
  EXPECT_EQ(Form1->Timer1->Interval(), GetParam().gap);
}

INSTANTIATE_TEST_SUITE_P(Beat, Pace,
                         ::testing::Values(PaceCase{1, 1000}, PaceCase{700, 301},
                                           PaceCase{1000, 1}));

TEST_F(BeatTick, AnUnchangedPeriodLeavesTheRunningTimerAlone) {
  desktop.Advance(1000 + 20 * 301);
  ASSERT_EQ(Ticks().size(), 21U);
  for (std::size_t i = 1; i < Ticks().size(); ++i) EXPECT_EQ(Gap(i), 301U);
  EXPECT_EQ(desktop.OnlyTimer().starts, 2) << "started at creation, restarted once at 301 ms";
}

TEST_F(BeatTick, ASliderMoveTakesEffectAfterTheNextTick) {
  desktop.Advance(1301);  // ticks at 1000 and 1301
  desktop.Advance(99);
  desktop.MoveSlider("TrackBar1", 1);
  // The move came at 1400, so the tick at 1602 is the first to see it; the next follows at 2602,
  // within the 3400 ms run here.
  desktop.Advance(2000);
  ASSERT_GE(Ticks().size(), 4U);
  EXPECT_EQ(Ticks()[2], 1602U) << "the running gap is not cut short";
  EXPECT_EQ(Gap(3), 1000U) << "the tick after the move sets the new pace";
}

TEST_F(BeatTick, ARefusedTimerKeepsLampsAndStopsTheBeat) {
  desktop.Advance(1000);  // left red, phase 0
  desktop.MoveSlider("TrackBar1", 900);
  desktop.RefuseNextTimerStart();
  desktop.Advance(301);  // this tick asks for a new period and is refused

  EXPECT_EQ(desktop.Errors(), std::vector<std::string>{"Not enough timers available"});
  // Without the refusal this tick would turn phase 0 into 1 and light the right lamp. That neither
  // changed shows that the period is set before phase and lamps are touched.
  EXPECT_EQ(BeatPhase, 0);
  EXPECT_EQ(LeftLamp(), clRed);
  EXPECT_EQ(RightLamp(), clBlack);
  EXPECT_FALSE(Form1->Timer1->Running());
  desktop.Advance(60'000);
  EXPECT_EQ(Ticks().size(), 2U) << "no tick after the refusal";
}

TEST_F(BeatTick, ARefusalAtTheFirstTickLeavesBothLampsBlack) {
  // The timer has already started with the form, so the refusal hits the restart that the first
  // tick asks for, and BeatPhase keeps its starting value of 1.
  desktop.RefuseNextTimerStart();
  desktop.Advance(10'000);
  EXPECT_EQ(desktop.Errors(), std::vector<std::string>{ui::kNoTimersMessage});
  EXPECT_EQ(Ticks().size(), 1U);
  EXPECT_EQ(BeatPhase, 1);
  EXPECT_EQ(LeftLamp(), clBlack);
  EXPECT_EQ(RightLamp(), clBlack);
}

}  // namespace
