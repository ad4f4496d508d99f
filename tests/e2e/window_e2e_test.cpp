// The real program in a real window on an X server, driven as a person and
// the window manager would: title, place and size, the beat, the slider
// moved with a key, resizing, minimising and closing. The beat is judged by
// the program's own account of it and the screen held to that account
// (beat_watch.h), so that a busy machine cannot make a correct program fail.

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

#include "tests/e2e/account.h"
#include "tests/e2e/beat_watch.h"
#include "tests/e2e/child_process.h"
#include "tests/e2e/lamps.h"
#include "tests/e2e/program_output.h"
#include "tests/e2e/stall_meter.h"
#include "tests/e2e/temporary_folder.h"
#include "tests/e2e/x_display.h"

namespace {

using namespace std::chrono_literals;
using e2e::Clock;

std::vector<std::string> programCommand;
// How the test learns the program's account of its beat: a library to
// preload into it (Linux); the Windows probe gives its own. A program that
// gives none fails.
std::string preload;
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
  e2e::ReadLamps Reader() {
    return [this] { return Read(); };
  }

  // Every fault the judge found, each a failure of its own.
  static void Expect(const std::vector<std::string>& faults) {
    for (const std::string& fault : faults) ADD_FAILURE() << fault;
  }

  // Until the screen has shown `ticks` changes of the lamps.
  static std::function<bool(const e2e::ScreenWatch&)> Shown(std::size_t ticks) {
    return [ticks](const e2e::ScreenWatch& watch) { return watch.changes.size() > ticks; };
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

  static std::map<std::string, std::string> Environment() {
    return preload.empty() ? std::map<std::string, std::string>{}
                           : e2e::PreloadEnvironment(preload);
  }

  // Taken before the program starts: its timer starts later.
  const Clock::time_point started = Clock::now();
  e2e::XDisplay x;
  Window window = 0;
};

TEST_F(RealWindow, BeatsShowsResistsResizingAndClosesCleanly) {
  ASSERT_FALSE(programCommand.empty()) << "give the program to run after the test's options";
  if (!errorBoxTitle.empty()) GTEST_SKIP() << "the program shows an error box of its own";
  e2e::ChildProcess program(programCommand, Environment());
  e2e::BeatJudge judge([&program] { return program.Output(); }, started);

  window = x.WaitForWindow("super :)", 20s);
  ASSERT_NE(window, 0U) << "no window titled \"super :)\" appeared; its output:\n"
                        << program.Output();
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
    SCOPED_TRACE("the first tick a second after the timer's start, then one every 301 ms");
    Expect(judge.Watch(Reader(), 15s, Shown(6)));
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
    SCOPED_TRACE("minimised, the timer goes on; restored, the screen shows where the beat is");
    // Minimised in the middle of a gap and restored five periods later, in
    // the middle of another: a tick the program dropped while minimised
    // leaves the screen a tick out of step with its count, and a timer
    // started anew on restore is an arming the slider did not ask for. Five
    // only where each change reached the window before the next tick: one
    // that took longer is done again.
    Clock::time_point minimised;
    for (int attempt = 1;; ++attempt) {
      minimised = judge.MidGap(Clock::now());
      std::this_thread::sleep_until(minimised);
      x.Iconify(window);
      const auto end = Clock::now() + 3s;
      while (x.IsShown(window) && Clock::now() < end) std::this_thread::sleep_for(5ms);
      ASSERT_FALSE(x.IsShown(window)) << "the window manager did not minimise the window";
      const Clock::time_point hidden = Clock::now();
      const Clock::time_point restored = judge.MidGap(minimised + 4 * 301ms);
      std::this_thread::sleep_until(restored);
      x.Map(window);
      ASSERT_NE(x.WaitForWindow("super :)", 5s, 5ms), 0U);
      const Clock::time_point shown = Clock::now();
      x.Activate(window);
      if (judge.TicksBetween(minimised, hidden) + judge.TicksBetween(restored, shown) == 0) break;
      ASSERT_LT(attempt, e2e::kWatchTries)
          << "each of " << e2e::kWatchTries
          << " minimises or restores took longer than half a period to reach the window";
    }
    Expect(judge.Watch(Reader(), 2500ms));
    // From the minimising to the end of that watch: a read put off while
    // minimised may come only once the window is shown again.
    Expect(judge.JudgeUnwatched(minimised, judge.LastWatch().to));
  }

  {
    SCOPED_TRACE("Home on the slider slows the beat to one a second");
    x.Activate(window);
    x.PressKey("Home");
    judge.SliderMoved(1000);
    // Until three changes a second apart have shown, however late the key
    // took; a beat that stays fast shows none in 12 s.
    Expect(judge.Watch(Reader(), 12s, [](const e2e::ScreenWatch& watch) {
      const auto& c = watch.changes;
      return c.size() >= 3 && c.back().earliest - c[c.size() - 3].latest > 1500ms;
    }));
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
  e2e::BeatJudge judge([&program] { return program.Output(); }, started);
  window = x.WaitForWindow("super :)", 20s);
  ASSERT_NE(window, 0U) << "no window appeared; its output:\n" << program.Output();

  {
    SCOPED_TRACE("the error box is open");
    // Raised 2.5 s after the start; emulated on a busy machine, the box
    // was seen to take longer than 10 s more to appear.
    const Window box = x.WaitForWindow(errorBoxTitle, 30s);
    ASSERT_NE(box, 0U) << "no error box titled " << errorBoxTitle;
    Expect(judge.Watch(Reader(), 5s, Shown(6)));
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
    Expect(judge.Watch(Reader(), 5s, Shown(6)));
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
  const e2e::TemporaryFolder temporary("kde-colours");
  const std::filesystem::path& folder = temporary.Path();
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
    } else if (option.rfind("--error-box=", 0) == 0) {
      errorBoxTitle = option.substr(option.find('=') + 1);
    } else if (option.rfind("--wine-hold-ups=", 0) == 0) {
      wineHoldUps = option.substr(option.find('=') + 1);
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
