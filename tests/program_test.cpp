/*
 * Runs the program from start to exit code on a simulated desktop. The scripts are queued first
 * and play the user and the clock while RunProgramOn has the loop running. Once it returns, the
 * desktop still tells what was left behind: errors, live timers and the window's listener. A
 * normal close gives 0, a description that cannot be built gives 1.
 */
#include <gtest/gtest.h>

#include "app/Unit1.h"
#include "app/program.h"
#include "tests/sim/sim_desktop.h"
#include "tests/support/text_form.h"
#include "ui/application.h"
#include "ui/platform.h"

namespace {

class Program : public ::testing::Test {
 protected:
  // BeatPhase is a global that ticks change, so it goes back to 1, from where the first tick
  // lights the left lamp.
  Program() { BeatPhase = 1; }
  // The global must not keep pointing at a form that was freed with its program.
  ~Program() override { Form1 = nullptr; }

  ui::TColor LeftLamp() const { return desktop.Shape("Shape1").spec.brushColor; }
  ui::TColor RightLamp() const { return desktop.Shape("Shape2").spec.brushColor; }

  sim::SimDesktop desktop;
};

TEST_F(Program, RunsUntilTheWindowIsClosedAndExitsWithZero) {
  std::size_t ticksAtClose = 0;
  int repaintsAtClose = 0;
  // A tick that reached the handler would change a lamp, so an unchanged sum shows that the
  // handler did not run.
  const auto repaints = [this] {
    return desktop.Shape("Shape1").repaints + desktop.Shape("Shape2").repaints;
  };
  // Like a desktop that still delivers the timer messages it had queued.
  desktop.KeepFiringAfterQuit();
  desktop.Script([&](sim::SimDesktop& d) {
    EXPECT_TRUE(d.Window()->visible);
    EXPECT_TRUE(d.TrackBar("TrackBar1").focused);
    d.Advance(1000);
    EXPECT_EQ(LeftLamp(), ui::clRed);
    d.Advance(301);
    EXPECT_EQ(RightLamp(), ui::clGreen);
    // With the slider at 700 the first tick sets a period of 301 ms, so ticks fall at 1000 and
    // 1301. Another 150 ms brings no third one.
    d.Advance(150);
    ticksAtClose = d.OnlyTimer().firings.size();
    repaintsAtClose = repaints();
    d.RequestClose();
    d.Advance(10'000);  // time passes while the loop winds down
  });

  EXPECT_EQ(ui::RunProgramOn(desktop, ProgramMain), 0);
  EXPECT_TRUE(desktop.LoopRan());
  EXPECT_EQ(ticksAtClose, 2U);
  EXPECT_GT(desktop.OnlyTimer().firings.size(), ticksAtClose) << "the desktop fired on";
  EXPECT_EQ(repaints(), repaintsAtClose) << "yet the tick handler never ran after the close";
  EXPECT_EQ(desktop.LiveTimerCount(), 0U) << "the timer went with the window";
  EXPECT_EQ(desktop.Window()->listener, nullptr) << "the window was freed";
  EXPECT_TRUE(desktop.Errors().empty());
}

TEST_F(Program, ARefusedTimerIsShownAndTheProgramGoesOn) {
  desktop.Script([&](sim::SimDesktop& d) {
    // The refusal hits the restart that the first tick needs for its new period. The lamps stay
    // black, and 30 more seconds add no second firing.
    d.RefuseNextTimerStart();
    d.Advance(1000);
    ASSERT_EQ(d.Errors(), std::vector<std::string>{"Not enough timers available"});
    d.Advance(30'000);
    EXPECT_EQ(d.OnlyTimer().firings.size(), 1U);
    EXPECT_EQ(LeftLamp(), ui::clBlack);
    EXPECT_EQ(RightLamp(), ui::clBlack);
    EXPECT_TRUE(d.Window()->visible) << "the window stays open";
    d.MoveSlider("TrackBar1", 10);  // and usable
    EXPECT_EQ(Form1->TrackBar1->Position(), 10);
  });
  // A failed ASSERT leaves just its own lambda, so the close request has a script of its own and
  // the loop still ends.
  desktop.Script([](sim::SimDesktop& d) { d.RequestClose(); });

  EXPECT_EQ(ui::RunProgramOn(desktop, ProgramMain), 0);
}

TEST_F(Program, ABrokenDescriptionIsReportedAndNoWindowIsShown) {
  TTextForm* form = nullptr;
  // The timer stands before the faulty shape, so it already exists when reading fails and has to
  // be freed. The error position 6:13 is the sixth line, where `stStar` starts after four spaces
  // and `Shape = `.
  const std::string broken =
      "object Form1: TForm1\n"
      "  object Timer1: TTimer\n"
      "    OnTimer = Timer1Timer\n"
      "  end\n"
      "  object Shape1: TShape\n"
      "    Shape = stStar\n"
      "  end\n"
      "end\n";
  const int exitCode = ui::RunProgramOn(desktop, [&] {
    ui::Application->Initialize();
    ui::Application->CreateForm(form, broken);
    ui::Application->Run();
  });

  EXPECT_EQ(exitCode, 1);
  EXPECT_EQ(form, nullptr);
  EXPECT_EQ(desktop.Window(), nullptr);
  EXPECT_FALSE(desktop.LoopRan());
  EXPECT_EQ(desktop.LiveTimerCount(), 0U) << "the timer of the half-built form was freed";
  ASSERT_EQ(desktop.Errors().size(), 1U);
  EXPECT_NE(desktop.Errors()[0].find("test.form:6:13:"), std::string::npos) << desktop.Errors()[0];
}

}  // namespace
