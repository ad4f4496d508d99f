/*
 * Checks the components on a simulated desktop: when a timer runs, how handler errors are shown,
 * who frees a component, how a track bar keeps its range and which label names a control. Fixture
 * tests put components under an owner, move time with Advance, and read `ticks` or what the
 * desktop recorded. The platform test stands outside the fixture, since it needs a state in which
 * no platform has been started.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/sim/sim_desktop.h"
#include "ui/application.h"
#include "ui/errors.h"
#include "ui/form.h"
#include "ui/platform.h"
#include "ui/static_text.h"
#include "ui/timer.h"
#include "ui/track_bar.h"

namespace {

class Components : public ::testing::Test {
 protected:
  ui::TTimer& NewTimer() { return owner.InsertComponent(std::make_unique<ui::TTimer>(&owner)); }

  // Members are destroyed in reverse order, so `owner` frees its timers while the platform and the
  // desktop still exist. Keep `owner` below both.
  sim::SimDesktop desktop;
  ui::PlatformScope platform{desktop};
  ui::TComponent owner{nullptr};
  int ticks = 0;
  ui::TNotifyEvent countTicks = [this](ui::TObject*) { ++ticks; };
};

TEST_F(Components, TimerRunsOnlyWhenEnabledWithAHandlerAndAPeriod) {
  ui::TTimer& timer = NewTimer();
  EXPECT_EQ(timer.Interval(), 1000U);
  EXPECT_TRUE(timer.Enabled());
  EXPECT_FALSE(timer.Running()) << "no handler yet";
  // The desktop is not asked for a timer until the component could run one; setting the handler
  // below is what brings it about.
  EXPECT_EQ(desktop.TimerCount(), 0U);

  timer.SetOnTimer(countTicks);
  EXPECT_TRUE(timer.Running());
  desktop.Advance(1000);
  EXPECT_EQ(ticks, 1);

  timer.SetEnabled(false);
  desktop.Advance(5000);
  EXPECT_EQ(ticks, 1);

  timer.SetEnabled(true);
  timer.SetInterval(0);
  EXPECT_FALSE(timer.Running()) << "a period of 0 stops the timer";
  desktop.Advance(5000);
  EXPECT_EQ(ticks, 1);
}

TEST_F(Components, OnlyAChangedIntervalRestartsTheTimerFromNow) {
  ui::TTimer& timer = NewTimer();
  timer.SetOnTimer(countTicks);
  desktop.Advance(400);
  // Had this call restarted the timer at 400, the tick would come at 1400 and the count at 1000
  // would still be 0.
  timer.SetInterval(1000);  // unchanged: the running period goes on
  EXPECT_EQ(desktop.OnlyTimer().starts, 1);
  desktop.Advance(600);
  EXPECT_EQ(ticks, 1);

  desktop.Advance(200);    // 1200
  timer.SetInterval(500);  // restarts: next at 1700, not at 1500 or 2000
  EXPECT_EQ(desktop.OnlyTimer().starts, 2);
  desktop.Advance(499);
  EXPECT_EQ(ticks, 1);
  desktop.Advance(1);
  EXPECT_EQ(ticks, 2);
}

TEST_F(Components, ARefusedTimerRaisesOutOfResourcesAndStaysStopped) {
  ui::TTimer& timer = NewTimer();
  timer.SetOnTimer(countTicks);
  desktop.RefuseNextTimerStart();
  try {
    // The timer already runs at 1000 ms, so the refusal hits its restart. The new interval is kept
    // as a value, but the old period does not go on either: 10 s pass without a tick.
    timer.SetInterval(250);
    FAIL() << "expected EOutOfResources";
  } catch (const ui::EOutOfResources& error) {
    EXPECT_STREQ(error.what(), "Not enough timers available");
  }
  EXPECT_FALSE(timer.Running());
  EXPECT_EQ(timer.Interval(), 250U);
  desktop.Advance(10'000);
  EXPECT_EQ(ticks, 0);
}

TEST_F(Components, AnErrorInAHandlerIsShownAndTheTimerGoesOn) {
  ui::TTimer& timer = NewTimer();
  timer.SetOnTimer([this, &timer](ui::TObject* sender) {
    EXPECT_EQ(sender, &timer);
    ++ticks;
    // The exception has to be caught between the handler and Advance, or the first tick would end
    // the test; its text is what the desktop shows.
    throw std::runtime_error("handler failed");
  });
  desktop.Advance(3000);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(desktop.Errors(), (std::vector<std::string>(3, "handler failed")));
}

TEST_F(Components, ErrorsRaisedWhileAnErrorIsShownOpenNoFurtherBox) {
  ui::TTimer& timer = NewTimer();
  timer.SetOnTimer([this](ui::TObject*) {
    ++ticks;
    throw std::runtime_error("handler failed");
  });
  // The box stays open for 3.5 s, its own loop running the timer meanwhile.
  int openBoxes = 0;
  int mostOpen = 0;
  // The tick at 1000 opens a box, and the nested Advance runs to 4500 with ticks at 2000, 3000 and
  // 4000: four ticks, but one error shown. The tick at 5000 then finds no box open and gets its
  // own.
  desktop.WhileErrorShown([&](sim::SimDesktop& d) {
    mostOpen = std::max(mostOpen, ++openBoxes);
    // Only the first box runs the loop. If errors did stack boxes, each would otherwise advance
    // time again and open more, and the test would not get to report it.
    if (openBoxes == 1) d.Advance(3500);  // boxes stacked on it close at once
    --openBoxes;
  });
  desktop.Advance(1000);  // the first error: a box, and three more ticks inside it
  EXPECT_EQ(ticks, 4) << "the loop goes on while the box is open";
  EXPECT_EQ(desktop.Errors().size(), 1U);
  desktop.Advance(500);  // the box is gone: the next error opens a new one
  EXPECT_EQ(desktop.Errors().size(), 2U);
  EXPECT_EQ(mostOpen, 1) << "one box at a time";
}

TEST_F(Components, FreeingATimerStopsIt) {
  {
    // The braces end this owner's life while the desktop lives on, so a timer left behind would
    // still reach countTicks in the 5000 ms that follow.
    ui::TComponent form(nullptr);
    auto& timer = form.InsertComponent(std::make_unique<ui::TTimer>(&form));
    timer.SetOnTimer(countTicks);
    EXPECT_EQ(desktop.LiveTimerCount(), 1U);
  }
  EXPECT_EQ(desktop.LiveTimerCount(), 0U);
  desktop.Advance(5000);
  EXPECT_EQ(ticks, 0);
}

TEST_F(Components, OwnerFreesItsComponentsLastCreatedFirst) {
  std::vector<std::string> freed;
  // Writes its name to the log as it is destroyed. The log is held by reference, so `freed` has to
  // be declared outside the block in which `root` dies.
  struct Tracked : ui::TComponent {
    Tracked(ui::TComponent* owner, std::string name, std::vector<std::string>& log)
        : ui::TComponent(owner), log_(log) {
      SetName(std::move(name));
    }
    ~Tracked() override { log_.push_back(Name()); }
    std::vector<std::string>& log_;
  };
  {
    ui::TComponent root(nullptr);
    for (const char* name : {"a", "b", "c"}) {
      root.InsertComponent(std::make_unique<Tracked>(&root, name, freed));
    }
    EXPECT_EQ(root.FindComponent("b")->Name(), "b");
    EXPECT_EQ(root.FindComponent("z"), nullptr);
  }
  EXPECT_EQ(freed, (std::vector<std::string>{"c", "b", "a"}));
}

TEST_F(Components, AComponentCanOnlyJoinItsOwnOwner) {
  ui::TComponent other(nullptr);
  // The timer was built with `other` as its owner, so `owner` refuses to take it in.
  EXPECT_THROW(owner.InsertComponent(std::make_unique<ui::TTimer>(&other)), std::logic_error);
}

TEST_F(Components, TrackBarRangeKeepsThePositionInside) {
  auto& bar = owner.InsertComponent(std::make_unique<ui::TTrackBar>(&owner));
  bar.SetMax(1000);
  bar.SetPosition(700);
  bar.SetMax(500);
  EXPECT_EQ(bar.Position(), 500);
  // The position is 500 here, capped by the lowered maximum. A minimum of 600 leaves 600..600 as
  // the range, so the position has one value left to take.
  bar.SetMin(600);
  EXPECT_EQ(bar.Max(), 600) << "a minimum above the maximum lifts the maximum";
  EXPECT_EQ(bar.Position(), 600);
  EXPECT_THROW(bar.SetPageSize(0), std::invalid_argument);
}

// The slider covers the rows from 96 to 96 + 33 = 129. A label at 104 to 121 lies within them, one
// at 60 to 77 ends above and one at 140 to 157 starts below. A second label, 400 further right at
// the same height, checks that the nearer one wins in the first case and that neither is taken in
// the others.
TEST_F(Components, ALabelNamesTheNearestControlOnItsRowOnly) {
  struct Layout {
    ui::Bounds label;
    const char* name;
  };
  // The slider at 8,96 145x33, as the beat window has it.
  for (const Layout& layout : {Layout{{160, 104, 24, 17}, "bpm"},  // beside it
                               Layout{{0, 60, 24, 17}, ""},        // above its row
                               Layout{{8, 140, 24, 17}, ""}}) {    // below its row
    struct Form : ui::TForm {
      using ui::TForm::TForm;
      // This form is put together by hand, so nothing here should ask for its class information; a
      // call would fail the test.
      const ui::FormClassInfo& ClassInfo() const override { throw std::logic_error("unused"); }
    } form(nullptr);
    auto& bar = form.InsertComponent(std::make_unique<ui::TTrackBar>(&form));
    bar.SetLeft(8), bar.SetTop(96), bar.SetWidth(145), bar.SetHeight(33);
    for (const auto& [left, caption] :
         {std::pair{layout.label.left, "bpm"}, std::pair{layout.label.left + 400, "far"}}) {
      auto& label = form.InsertComponent(std::make_unique<ui::TStaticText>(&form));
      label.SetLeft(left), label.SetTop(layout.label.top);
      label.SetWidth(layout.label.width), label.SetHeight(layout.label.height);
      label.SetCaption(caption);
    }
    EXPECT_EQ(form.LabelBeside(bar), layout.name)
        << "a label at " << layout.label.left << "," << layout.label.top;
  }
}

TEST(Colors, APersonsNameForNamedColoursElseHex) {
  EXPECT_EQ(ui::ColorName(ui::clBlack), "black");
  EXPECT_EQ(ui::ColorName(ui::clRed), "red");
  EXPECT_EQ(ui::ColorName(ui::clGreen), "green");
  EXPECT_EQ(ui::ColorName(ui::MakeColor(0x12, 0x34, 0x56)), "#123456");
}

TEST(Platform, ComponentsNeedAStartedPlatform) {
  ui::TComponent owner(nullptr);
  auto& timer = owner.InsertComponent(std::make_unique<ui::TTimer>(&owner));
  // Creating the timer passes without a platform, because without a handler it needs no desktop
  // timer. The handler makes it ready to run, and that is where the missing platform shows.
  EXPECT_THROW(timer.SetOnTimer([](ui::TObject*) {}), std::logic_error);
}

}  // namespace
