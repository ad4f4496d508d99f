// The real program in a real window on an X server, driven as a person and
// the window manager would: title, place and size, the beat read from the
// screen, the slider moved with a key, resizing, minimising and closing.
// Timing is checked only as closely as the readings of the screen allow,
// with a stated lag for the way to it: this machine is shared and noisy.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/child_process.h"
#include "tests/e2e/lamps.h"
#include "tests/e2e/program_beat.h"
#include "tests/e2e/program_output.h"
#include "tests/e2e/stall_meter.h"
#include "tests/e2e/timer_report.h"
#include "tests/e2e/x_display.h"

namespace {

using namespace std::chrono_literals;
using e2e::Clock;

std::vector<std::string> programCommand;
// How the test learns when the program armed its timer: a library to
// preload into it, or the program's own report (the Windows probe's);
// neither where the program runs as it ships.
std::string preload;
bool reportsTimer = false;
// The class the window must carry: the name of the program's desktop entry
// (empty: not checked, as for a Windows program).
std::string windowClass;
// Pixels by which the client stands off where the window manager's frame
// puts it, across and down: a desktop that draws its own frame inside the
// window manager's (Wine's) puts the client inside that frame's border.
int offsetX = 0;
int offsetY = 0;
// The screen's density over the layout's: the window, its place and its
// lamps are that much larger.
int scale = 1;
int Scaled(int length) { return length * scale; }
// The title of an error box the program shows by itself while it beats (a
// probe built for that); empty when it shows none.
std::string errorBoxTitle;
// How late a tick may be where the program runs emulated, if another than
// natively.
std::optional<e2e::Allowance> emulated;
// Under Wine, the meter of how long Wine holds back a waiting thread
// (hold_ups.exe), started beside the program; empty elsewhere.
std::string wineHoldUps;
// Whether the desktop's colours are changed under the running program, as a
// KDE Plasma desktop changes them (needs a session bus of the test's own).
bool kdeColours = false;

class RealWindow : public ::testing::Test {
 protected:
  // The lamps' centres in the client area.
  std::optional<e2e::Lamps> Read() {
    const auto [left, right] =
        x.Pixels(window, Scaled(16 + 32), Scaled(16 + 32), Scaled(120 + 32), Scaled(16 + 32));
    return e2e::Lamps{e2e::Classify(left), e2e::Classify(right)};
  }

  // Every change of the lamps seen in `duration`, the state at the start
  // first. Every reading counts: one tick's two changes must reach the screen
  // together, so no reading may catch one lamp changed and not the other.
  std::vector<e2e::Change> Watch(std::chrono::milliseconds duration,
                                 std::size_t enough = SIZE_MAX) {
    return e2e::Watch([this] { return Read(); }, duration, 2ms, enough);
  }
  std::vector<e2e::Change> Watch(
      std::chrono::milliseconds duration,
      const std::function<bool(const std::vector<e2e::Change>&)>& enough) {
    return e2e::Watch([this] { return Read(); }, duration, 2ms, enough);
  }

  // The beat while a modal loop of the system's runs: the first state and
  // five ticks, for up to 5 s. Opening the loop can hold up the ticks on a
  // busy or emulated machine (emulated and loaded, only three gaps were seen
  // in 2 s once), so the watch waits for the ticks rather than counting
  // them in a fixed time; a loop that starves the timer shows none, and the
  // median gap still tells the pace. No gap may be longer than a held-back
  // tick makes it (about 700 ms emulated): the beat does not stall.
  // A gap may be longer by the time the machine or Wine was held in it.
  // Where the program tells of every tick, the beat is judged by them and
  // what the screen made of them instead, over the watch.
  void BeatsDuringALoop(e2e::ChildProcess& program) {
    const Clock::time_point from = Clock::now();
    const std::vector<e2e::Change> changes = Watch(5000ms, 6);
    const std::vector<double> gaps = Beats(changes);
    const e2e::Beat beat = e2e::ReadBeat(changes);
    if (const auto judged = ByTheProgram(program, beat, 301, from, Clock::now())) {
      for (const std::string& fault : judged->faults) {
        ADD_FAILURE() << fault << "\n" << e2e::Report(changes, beat, started);
      }
      return;
    }
    const e2e::Allowance allowance = e2e::TickAllowance(emulated);
    for (std::size_t i = 0; i < gaps.size(); ++i) {
      const double held = e2e::HeldMs(allowance, beat.ticks[i].earliest, beat.ticks[i + 1].latest);
      EXPECT_LT(gaps[i] - held, 1000) << "the beat stalled (held " << held << " ms in the gap)";
    }
    EXPECT_GE(gaps.size(), 4U);
    EXPECT_NEAR(Median(gaps), 301, 80);
  }

  // Checks that the lamps alternate left red, right green, one lit at a time,
  // and returns the gaps between the ticks seen, in milliseconds.
  std::vector<double> Beats(const std::vector<e2e::Change>& changes) {
    const e2e::Beat beat = e2e::ReadBeat(changes);
    EXPECT_TRUE(beat.faults.empty()) << e2e::Report(changes, beat, started);
    return e2e::Gaps(beat);
  }

  // Asks the window to close as the window manager does; the program ends
  // with 0 and has printed nothing but known notices (Wine's errors are
  // kept in its output: they count like anything else).
  void CloseAndExpectExitZero(e2e::ChildProcess& program) {
    x.RequestClose(window);
    const auto exitCode = program.WaitForExit(10s);
    ASSERT_TRUE(exitCode.has_value()) << "the program did not end; its output:\n"
                                      << program.Output();
    EXPECT_EQ(*exitCode, 0) << program.Output();
    for (const std::string& line : e2e::UnexpectedLines(program.Output())) {
      ADD_FAILURE() << "unexpected in its output: " << line;
    }
  }

  // Where the program tells of every tick (the Windows probe), its beat
  // from `from` to `to` by its own ticks and what the screen, watched until
  // `to`, made of them; nothing where it does not.
  std::optional<e2e::ProgramBeat> ByTheProgram(e2e::ChildProcess& program, const e2e::Beat& screen,
                                               double periodMs, Clock::time_point from,
                                               Clock::time_point to) {
    if (!reportsTimer) return std::nullopt;
    return e2e::JudgeReportedBeat([&program] { return program.Output(); }, started, screen,
                                  periodMs, e2e::TickAllowance(emulated), from, to);
  }

  static std::map<std::string, std::string> Environment() {
    return preload.empty() ? std::map<std::string, std::string>{}
                           : e2e::PreloadEnvironment(preload);
  }

  static double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
  }

  // Taken before the program starts: its timer starts later.
  const Clock::time_point started = Clock::now();
  // The ticks seen before the window is minimised, and their grid.
  e2e::Beat beforeMinimised;
  e2e::Grid grid;
  // The first tick the first watch saw: the program's own ticks are judged
  // from there.
  Clock::time_point judgedFrom;
  e2e::XDisplay x;
  Window window = 0;
};

TEST_F(RealWindow, BeatsShowsResistsResizingAndClosesCleanly) {
  ASSERT_FALSE(programCommand.empty()) << "give the program to run after the test's options";
  if (!errorBoxTitle.empty()) GTEST_SKIP() << "the program shows an error box of its own";
  e2e::ChildProcess program(programCommand, Environment());

  window = x.WaitForWindow("super :)", 20s);
  ASSERT_NE(window, 0U) << "no window titled \"super :)\" appeared; its output:\n"
                        << program.Output();
  const auto shown = Clock::now();  // the program armed its timer before

  if (!windowClass.empty()) {
    EXPECT_EQ(x.WindowClass(window), windowClass)
        << "the desktop cannot match the window to its entry";
  }

  {
    SCOPED_TRACE("placement and size");
    const e2e::Rect client = x.ClientRect(window);
    const e2e::Rect frame = x.FrameExtents(window);
    EXPECT_EQ(client.width, Scaled(198));
    EXPECT_EQ(client.height, Scaled(136));
    EXPECT_EQ(client.x - frame.x, Scaled(192) + offsetX) << "frame's left edge";
    EXPECT_EQ(client.y - frame.y, Scaled(124) + offsetY) << "frame's top edge";
  }

  {
    SCOPED_TRACE(
        "both lamps black until the first tick a second after the timer's start, then 301 ms");
    // Until the first tick and ten more have shown, as a quiet machine does
    // in about 4 s: a start-up held back on a busy machine must not
    // leave the watch with the first tick alone, which is not judged by the
    // grid. Bounded for a program that stops.
    const std::vector<e2e::Change> changes = Watch(15000ms, 12);
    const Clock::time_point watched = Clock::now();
    std::optional<e2e::TimerReport> report;
    std::optional<e2e::ProgramTicks> ticks;
    if (reportsTimer) {
      const e2e::Reported reported =
          e2e::AwaitTicksReported([&program] { return program.Output(); }, started, watched, 301);
      report = e2e::ReadTimerReport(reported.output, started, Clock::now());
      ticks = reported.ticks;
    } else if (!preload.empty()) {
      const std::string output = program.Output();  // before the time it was read
      report = e2e::ReadTimerReport(output, started, Clock::now());
    }
    if (ticks && !ticks->why.empty()) ADD_FAILURE() << ticks->why;
    const e2e::FirstWatch first = e2e::CheckFirstWatch(
        changes, started, shown, report ? &*report : nullptr, e2e::TickAllowance(emulated),
        ticks ? &ticks->ticks : nullptr, watched);
    for (const std::string& fault : first.faults) {
      ADD_FAILURE() << fault << "\n" << e2e::Report(changes, first.beat, started);
    }
    // Enough ticks to time the minimising by, a tick fewer for each period
    // the machine was held; where the program tells of its ticks, they were
    // judged to the watch's end instead (a start-up held back on a busy
    // machine leaves fewer in the watch).
    if (!ticks) {
      EXPECT_GE(first.beat.ticks.size() + e2e::PlacesHeld(e2e::TickAllowance(emulated),
                                                          changes.front().earliest, watched, 301),
                7U);
    }
    if (first.grid.allInABacklog && ticks && !ticks->ticks.empty()) {
      // Every tick of the watch came in a long hold-up's backlog, so none
      // was judged; the program's last tick still times the minimising.
      grid.origin = ticks->ticks.back().earliest;
    } else {
      ASSERT_FALSE(first.grid.fault) << "no grid to time the minimising by: " << *first.grid.fault;
      grid = first.grid;
    }
    ASSERT_FALSE(first.beat.ticks.empty()) << "no tick reached the screen";
    beforeMinimised = first.beat;
    judgedFrom = first.beat.ticks.front().earliest;
  }

  {
    SCOPED_TRACE("the lit lamp is round, outlined in black, 65 layout pixels across");
    const e2e::Capture capture = x.CaptureClient(window);
    ASSERT_TRUE(capture.Taken());
    const bool leftLit = !(capture.At(Scaled(48), Scaled(48)) == e2e::Rgb{});
    const int centreX = Scaled(leftLit ? 48 : 152);
    const int centreY = Scaled(48);
    const e2e::Rgb fill = capture.At(centreX, centreY);
    const e2e::Rgb face = capture.At(Scaled(3), Scaled(3));
    // From the centre outwards to the form's face, in the four directions.
    const auto reach = [&](int dx, int dy) {
      int steps = 0;
      while (steps < Scaled(100) &&
             !(capture.At(centreX + (steps + 1) * dx, centreY + (steps + 1) * dy) == face)) {
        ++steps;
      }
      const e2e::Rgb edge = capture.At(centreX + steps * dx, centreY + steps * dy);
      EXPECT_EQ(edge, e2e::Rgb{}) << "no black outline at (" << dx << ", " << dy << ")";
      return steps;
    };
    const int across = reach(-1, 0) + reach(1, 0) + 1;
    const int down = reach(0, -1) + reach(0, 1) + 1;
    EXPECT_NEAR(across, Scaled(65), 2);
    EXPECT_NEAR(down, across, 1) << "round";
    EXPECT_TRUE(fill == (e2e::Rgb{255, 0, 0}) || fill == (e2e::Rgb{0, 128, 0}));
  }

  {
    SCOPED_TRACE("the border cannot be dragged or asked to resize");
    const e2e::Rect client = x.ClientRect(window);
    const e2e::Rect frame = x.FrameExtents(window);
    const int cornerX = client.x + client.width + frame.width - 1;
    const int cornerY = client.y + client.height + frame.height - 1;
    x.DragMouse(cornerX, cornerY, cornerX + 120, cornerY + 90);
    x.RequestResize(window, 400, 300);
    std::this_thread::sleep_for(500ms);
    const e2e::Rect after = x.ClientRect(window);
    EXPECT_EQ(after.width, Scaled(198));
    EXPECT_EQ(after.height, Scaled(136));
  }

  {
    SCOPED_TRACE("minimised, the timer goes on: restored, the ticks stand on the same grid");
    // Minimised from the middle of one gap to the middle of another, five
    // ticks later: ticks dropped while minimised would leave the lamps a
    // tick out of step, and a timer started anew on restore would stand
    // half a period off the grid.
    const auto minimised = e2e::MidGap(grid, 301, Clock::now());
    std::this_thread::sleep_until(minimised);
    x.Iconify(window);
    const auto end = Clock::now() + 3s;
    while (x.IsShown(window) && Clock::now() < end) std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(x.IsShown(window)) << "the window manager did not minimise the window";
    auto restored = minimised + std::chrono::duration_cast<Clock::duration>(5 * 301ms);
    while (restored < Clock::now())
      restored += std::chrono::duration_cast<Clock::duration>(2 * 301ms);
    std::this_thread::sleep_until(restored);
    x.Restore(window);
    ASSERT_NE(x.WaitForWindow("super :)", 5s), 0U);
    std::this_thread::sleep_for(100ms);
    const std::vector<e2e::Change> changes = Watch(2500ms);
    const e2e::Beat beat = e2e::ReadBeat(changes);
    EXPECT_TRUE(beat.faults.empty()) << e2e::Report(changes, beat, started);
    if (!reportsTimer) {
      EXPECT_GE(beat.ticks.size(), 5U);
    }
    // The program's own ticks, where it tells of them, were counted
    // throughout, minimised too; the screen's only in the two watches.
    if (const auto judged = ByTheProgram(program, beat, 301, judgedFrom, Clock::now())) {
      for (const std::string& fault : judged->faults) {
        ADD_FAILURE() << fault << "\n" << e2e::Report(changes, beat, started);
      }
    } else {
      const auto offGrid = e2e::OffGrid({beforeMinimised, beat}, 301, e2e::TickAllowance(emulated));
      EXPECT_FALSE(offGrid) << *offGrid << "\n" << e2e::Report(changes, beat, started);
    }
  }

  {
    SCOPED_TRACE("Home on the slider slows the beat to about one a second");
    x.Activate(window);
    const Clock::time_point pressed = Clock::now();
    x.PressKey("Home");
    // The new pace starts at a tick, so the first ticks seen may be the fast
    // beat's (any number, if the key came late): left out are those a short
    // gap follows, not the one the first long gap starts from. The rest
    // stand on a grid of 1000 ms, with the allowance a busy machine gets (a
    // gap between two ticks would fail for one late tick).
    const auto slowTicks = [](const std::vector<e2e::Change>& seen) {
      e2e::Beat slow = e2e::ReadBeat(seen);
      while (slow.ticks.size() > 1 && e2e::Gaps(slow).front() < 650) {
        slow.ticks.erase(slow.ticks.begin());
      }
      return slow;
    };
    // Until five ticks of the slow beat, about 4 s on a quiet machine, however
    // late the key took. Bounded at 12 s, so that a hold-up of a few
    // seconds, seen under load, still leaves the three the check needs; a
    // beat that stays fast shows none in that time.
    const std::vector<e2e::Change> changes = Watch(
        12000ms,
        [&](const std::vector<e2e::Change>& seen) { return slowTicks(seen).ticks.size() >= 5; });
    const e2e::Beat beat = e2e::ReadBeat(changes);
    EXPECT_TRUE(beat.faults.empty()) << e2e::Report(changes, beat, started);
    const e2e::Beat slow = slowTicks(changes);
    ASSERT_GE(slow.ticks.size(), 3U) << e2e::Report(changes, beat, started);
    // By the program's own ticks where it tells of them: the same, from the
    // first that a long gap follows.
    const Clock::time_point watched = Clock::now();
    std::optional<e2e::ProgramBeat> judged;
    if (reportsTimer) {
      const e2e::ProgramTicks ticks =
          e2e::AwaitTicksReported([&program] { return program.Output(); }, started, watched, 1000)
              .ticks;
      std::vector<e2e::Change> after;
      std::copy_if(ticks.ticks.begin(), ticks.ticks.end(), std::back_inserter(after),
                   [&](const e2e::Change& tick) { return tick.earliest >= pressed; });
      while (after.size() > 1 && after[1].earliest - after[0].earliest < 650ms) {
        after.erase(after.begin());
      }
      ASSERT_FALSE(after.empty()) << "the program told of no tick after the key";
      // Every tick of the watch must show, the fast beat's too.
      judged = ByTheProgram(program, beat, 1000, after.front().earliest, watched);
    }
    if (judged) {
      for (const std::string& fault : judged->faults) {
        ADD_FAILURE() << fault << "\n" << e2e::Report(changes, beat, started);
      }
    } else {
      const auto offGrid = e2e::OffGrid(slow, 1000, e2e::TickAllowance(emulated));
      EXPECT_FALSE(offGrid) << *offGrid << "\n" << e2e::Report(changes, beat, started);
    }
  }

  {
    SCOPED_TRACE("the window manager's close request ends the program with 0");
    CloseAndExpectExitZero(program);
  }
}

// The system's own modal loops: the beat must go on while they run.
TEST_F(RealWindow, BeatsOnWhileAnErrorBoxOrTheSystemMenuIsOpen) {
  if (errorBoxTitle.empty()) GTEST_SKIP() << "needs a program that shows an error box";
  e2e::ChildProcess program(programCommand, Environment());
  window = x.WaitForWindow("super :)", 20s);
  ASSERT_NE(window, 0U) << "no window appeared; its output:\n" << program.Output();

  {
    SCOPED_TRACE("the error box is open");
    // Raised 2.5 s after the start; emulated on a busy machine, the box
    // was seen to take longer than 10 s more to appear.
    const Window box = x.WaitForWindow(errorBoxTitle, 30s);
    ASSERT_NE(box, 0U) << "no error box titled " << errorBoxTitle;
    BeatsDuringALoop(program);
    x.Activate(box);
    x.PressKey("Return");
    const auto end = Clock::now() + 5s;
    while (x.IsShown(box) && Clock::now() < end) std::this_thread::sleep_for(20ms);
    ASSERT_FALSE(x.IsShown(box)) << "the error box did not close";
  }

  {
    SCOPED_TRACE("the system menu is open");
    x.KeepContents(window);  // the menu opens over the lamps
    x.Activate(window);
    const int popups = x.ShownPopups();
    x.PressKeyWith("Alt_L", "space");
    const auto end = Clock::now() + 3s;
    while (x.ShownPopups() == popups && Clock::now() < end) std::this_thread::sleep_for(20ms);
    ASSERT_GT(x.ShownPopups(), popups) << "the system menu did not open";
    BeatsDuringALoop(program);
    EXPECT_GT(x.ShownPopups(), popups) << "the menu closed while the lamps were watched";
    // Escape closes the menu, but leaves the window in its menu mode.
    x.PressKey("Escape");
    const auto closed = Clock::now() + 3s;
    while (x.ShownPopups() > popups && Clock::now() < closed) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(x.ShownPopups(), popups) << "the system menu did not close";
  }

  // Closed by the window manager while still in the menu mode: the program
  // must end all the same, and at once, not once someone leaves the menu.
  SCOPED_TRACE("closed in the system menu's mode");
  CloseAndExpectExitZero(program);
}

// The desktop's colours changed while the program runs, as a KDE Plasma
// desktop changes them: it writes the new scheme into kdeglobals and
// announces it with the desktop portal's SettingChanged signal on the
// session bus, which the toolkit's KDE theme follows on this system. The
// face and the label's text follow; the lamps keep theirs.
TEST_F(RealWindow, FollowsTheDesktopsColoursWhileItRuns) {
  if (!kdeColours) GTEST_SKIP() << "needs --kde-colours and a session bus of its own";
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kde-colours-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const struct Remove {
    std::filesystem::path folder;
    ~Remove() { std::filesystem::remove_all(folder); }
  } remove{folder};
  const auto scheme = [&folder](e2e::Rgb face, e2e::Rgb text) {
    std::ofstream(folder / "kdeglobals")
        << "[Colors:Button]\nBackgroundNormal=" << face.r << "," << face.g << "," << face.b
        << "\n[Colors:Window]\nForegroundNormal=" << text.r << "," << text.g << "," << text.b
        << "\n";
  };
  const e2e::Rgb face{10, 120, 200}, newFace{200, 0, 200}, newText{0, 0, 255};
  scheme(face, e2e::Rgb{});
  auto environment = Environment();
  environment["XDG_CURRENT_DESKTOP"] = "KDE";
  environment["KDE_SESSION_VERSION"] = "5";
  environment["XDG_CONFIG_HOME"] = folder.string();
  e2e::ChildProcess program(programCommand, environment);
  window = x.WaitForWindow("super :)", 20s);
  ASSERT_NE(window, 0U) << "no window appeared; its output:\n" << program.Output();
  const auto showsFace = [this](e2e::Rgb colour, std::chrono::milliseconds within) {
    const auto end = Clock::now() + within;
    do {
      if (x.CaptureClient(window).At(Scaled(3), Scaled(3)) == colour) return true;
      std::this_thread::sleep_for(20ms);
    } while (Clock::now() < end);
    return false;
  };
  ASSERT_TRUE(showsFace(face, 5s)) << "the face is not the desktop's button colour";

  scheme(newFace, newText);
  e2e::ChildProcess announce({"gdbus", "emit", "--session", "--object-path",
                              "/org/freedesktop/portal/desktop", "--signal",
                              "org.freedesktop.portal.Settings.SettingChanged",
                              "org.kde.kdeglobals.General", "ColorScheme", "<'beat-test'>"});
  ASSERT_EQ(announce.WaitForExit(10s), 0) << "the change was not announced: " << announce.Output();
  EXPECT_TRUE(showsFace(newFace, 2s)) << "the face did not follow the desktop within 2 s";

  const e2e::Capture capture = x.CaptureClient(window);
  ASSERT_TRUE(capture.Taken());
  int old = 0, text = 0;
  for (int py = 0; py < capture.Height(); ++py) {
    for (int px = 0; px < capture.Width(); ++px) {
      old += capture.At(px, py) == face ? 1 : 0;
      const bool onLabel =
          px >= Scaled(160) && px < Scaled(184) && py >= Scaled(104) && py < Scaled(121);
      text += onLabel && capture.At(px, py) == newText ? 1 : 0;
    }
  }
  EXPECT_EQ(old, 0) << "pixels of the old face remain (the slider's, say)";
  EXPECT_GT(text, 5) << "the label's text did not follow the desktop";
  const auto lamps = Read();
  ASSERT_TRUE(lamps);
  EXPECT_NE(lamps->left, e2e::Lamp::Other) << "the left lamp lost its colour";
  EXPECT_NE(lamps->right, e2e::Lamp::Other) << "the right lamp lost its colour";
  EXPECT_EQ(capture.At(Scaled(16), Scaled(48)), e2e::Rgb{}) << "a lamp lost its black outline";
  CloseAndExpectExitZero(program);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Measures the machine's hold-ups from the start, for every watch's
  // allowance.
  e2e::MachineStalls();
  int first = 1;
  for (; first < argc; ++first) {
    const std::string option = argv[first];
    const auto value = [&option] { return std::stoi(option.substr(option.find('=') + 1)); };
    if (option.rfind("--placement-offset=", 0) == 0) {  // ACROSS,DOWN
      offsetX = value();
      offsetY = std::stoi(option.substr(option.find(',') + 1));
    } else if (option.rfind("--scale=", 0) == 0) {
      scale = value();
    } else if (option.rfind("--preload=", 0) == 0) {
      preload = option.substr(option.find('=') + 1);
    } else if (option.rfind("--class=", 0) == 0) {
      windowClass = option.substr(option.find('=') + 1);
    } else if (option == "--kde-colours") {
      kdeColours = true;
    } else if (option == "--timer-report") {
      reportsTimer = true;
    } else if (option.rfind("--error-box=", 0) == 0) {
      errorBoxTitle = option.substr(option.find('=') + 1);
    } else if (option.rfind("--wine-hold-ups=", 0) == 0) {
      wineHoldUps = option.substr(option.find('=') + 1);
    } else if (option.rfind("--emulated-allowance=", 0) == 0) {  // LAG_MS,MOST_LATE_MS
      emulated = e2e::Allowance{static_cast<double>(value()),
                                std::stod(option.substr(option.find(',') + 1))};
    } else {
      break;
    }
  }
  for (int i = first; i < argc; ++i) programCommand.emplace_back(argv[i]);
  if (!wineHoldUps.empty() && !programCommand.empty()) {
    // Started by the program's launcher, in the same prefix.
    if (std::string why; !e2e::StartWineHoldUpMeter(programCommand.front(), wineHoldUps, why)) {
      std::fprintf(stderr, "%s\n", why.c_str());
      return 2;
    }
  }
  return RUN_ALL_TESTS();
}
