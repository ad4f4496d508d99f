/*
 * Checks the beat window that its stored description builds, on a simulated desktop in place of a
 * real screen. The window exists, but is not shown, when a test body starts. `desktop` gives the
 * platform's side, the specs and timers it was asked for, and `Form1` gives the component's side,
 * so a value can be checked in both. Simulated time moves when a test calls Advance.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/beat_fixture.h"

namespace {

using MainWindow = BeatWindowTest;

TEST_F(MainWindow, WindowIsBuiltFromItsStoredDescription) {
  const sim::SimWindow* window = desktop.Window();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->visible) << "shown only when the application runs";
  EXPECT_EQ(window->spec.name, "Form1");
  EXPECT_EQ(window->spec.caption, "super :)");
  EXPECT_EQ(window->spec.left, 192);
  EXPECT_EQ(window->spec.top, 124);
  EXPECT_EQ(window->spec.clientWidth, 198);
  EXPECT_EQ(window->spec.clientHeight, 136);
  EXPECT_EQ(window->spec.border, ui::BorderKind::Single);
  // The system's colours go to the desktop as such, for it to follow.
  EXPECT_EQ(window->spec.color, ui::clBtnFace);
  EXPECT_EQ(window->spec.font.name, "MS Sans Serif");
  // A negative height measures the characters without their internal leading: 8 points at 96
  // pixels per inch is 8 * 96 / 72 = 10.67, rounded to 11 pixels.
  EXPECT_EQ(window->spec.font.height, -11);
  EXPECT_EQ(window->spec.font.charset, ui::DEFAULT_CHARSET);
  EXPECT_EQ(window->spec.font.color, ui::clWindowText);
  EXPECT_EQ(window->spec.font.styles, 0U);

  EXPECT_EQ(Form1->Color(), ui::clBtnFace);
  EXPECT_EQ(Form1->Font().Color, ui::clWindowText);
  EXPECT_FALSE(Form1->OldCreateOrder());
  EXPECT_EQ(Form1->PixelsPerInch(), 96);
  EXPECT_EQ(Form1->TextHeight(), 13);
}

TEST_F(MainWindow, ComponentsAreCreatedInStoredOrderAndOwnedByTheWindow) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < Form1->ComponentCount(); ++i) {
    names.push_back(Form1->Component(i).Name());
    EXPECT_EQ(Form1->Component(i).Owner(), Form1);
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"Shape1", "Shape2", "TrackBar1", "StaticText1", "Timer1"}));
  EXPECT_EQ(Form1->Owner(), ui::Application);
  EXPECT_EQ(ui::Application->MainForm(), Form1);
}

TEST_F(MainWindow, LampsStartBlackAsCirclesWithABlackOutline) {
  struct Lamp {
    const char* name;
    ui::Bounds bounds;
  };
  // The left lamp covers x 16 to 80 and the right one 120 to 184, so both fit in the client width
  // of 198.
  for (const Lamp& lamp : {Lamp{"Shape1", {16, 16, 65, 65}}, Lamp{"Shape2", {120, 16, 65, 65}}}) {
    const ui::ShapeSpec& shape = desktop.Shape(lamp.name).spec;
    EXPECT_EQ(shape.bounds, lamp.bounds) << lamp.name;
    EXPECT_EQ(shape.kind, ui::ShapeKind::Circle) << lamp.name;
    EXPECT_EQ(shape.brushColor, ui::clBlack) << lamp.name;
    EXPECT_EQ(shape.penColor, ui::clBlack) << lamp.name;
    EXPECT_EQ(shape.penWidth, 1) << lamp.name;
  }
}

TEST_F(MainWindow, SliderStartsAt700AndTheLabelReadsBpm) {
  const ui::TrackBarSpec& bar = desktop.TrackBar("TrackBar1").spec;
  EXPECT_EQ(bar.bounds, (ui::Bounds{8, 96, 145, 33}));
  EXPECT_EQ(bar.min, 1);
  EXPECT_EQ(bar.max, 1000);
  EXPECT_EQ(bar.position, 700);
  EXPECT_EQ(bar.lineSize, 1);
  EXPECT_EQ(bar.pageSize, 2);
  EXPECT_EQ(bar.frequency, 1);
  EXPECT_EQ(bar.thumbLength, 20);
  EXPECT_EQ(bar.tabOrder, 0);
  EXPECT_EQ(bar.accessibleName, "bpm") << "named by the label beside it on its row";
  EXPECT_EQ(Form1->TrackBar1->Position(), 700);

  const ui::StaticTextSpec& label = desktop.StaticText("StaticText1").spec;
  EXPECT_EQ(label.caption, "bpm");
  EXPECT_EQ(label.bounds, (ui::Bounds{160, 104, 24, 17}));
  EXPECT_EQ(label.font.name, "MS Sans Serif");
  EXPECT_EQ(label.tabOrder, 1);
}

TEST_F(MainWindow, TimerRunsAtItsDefaultPeriodFromCreation) {
  const sim::SimTimer& timer = desktop.OnlyTimer();
  EXPECT_TRUE(timer.running);
  EXPECT_EQ(timer.period, 1000U);
  // Due a whole period ahead, the timer was armed at creation: this test never calls Show.
  EXPECT_EQ(timer.due, 1000U);
  EXPECT_EQ(Form1->Timer1->Left(), 168);
  EXPECT_EQ(Form1->Timer1->Top(), 64);
}

TEST_F(MainWindow, ShowingTheWindowFocusesTheSlider) {
  Form1->Show();
  EXPECT_TRUE(desktop.Window()->visible);
  // The slider has tab order 0 and the label 1, so the focus goes to the first in that order.
  EXPECT_TRUE(desktop.TrackBar("TrackBar1").focused);
}

TEST_F(MainWindow, SliderStaysWithinOneToAThousand) {
  struct Move {
    int to;
    int expected;
  };
  // Targets outside 1 to 1000 land on the nearer end, so -50 gives 1 and 5000 gives 1000, while
  // the ends themselves and 333 stay as they are. The user's drag and the program's SetPosition
  // must agree on this, and the platform's copy must hold the limited number, not the requested
  // one.
  for (const Move& move : {Move{0, 1}, Move{-50, 1}, Move{1001, 1000}, Move{5000, 1000}, Move{1, 1},
                           Move{1000, 1000}, Move{333, 333}}) {
    desktop.MoveSlider("TrackBar1", move.to);
    EXPECT_EQ(Form1->TrackBar1->Position(), move.expected) << "dragged to " << move.to;
    Form1->TrackBar1->SetPosition(move.to);
    EXPECT_EQ(Form1->TrackBar1->Position(), move.expected) << "set to " << move.to;
    EXPECT_EQ(desktop.TrackBar("TrackBar1").spec.position, move.expected);
  }
}

TEST_F(MainWindow, OnlyAChangedLampIsRepainted) {
  desktop.Advance(1000);  // left black -> red; right stays black
  EXPECT_EQ(desktop.Shape("Shape1").repaints, 1);
  // A lamp that keeps its colour through a tick must cost no repaint, hence a count of 0 and not
  // 1.
  EXPECT_EQ(desktop.Shape("Shape2").repaints, 0);
}

}  // namespace
