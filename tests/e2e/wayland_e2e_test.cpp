// The real program in a Wayland session (with_weston.sh), natively or
// through XWayland: the window Weston shows, its lamps read from Weston's
// screenshots, and a close asked for by the compositor.
//
//   wayland_e2e_test [--xwayland] PROGRAM
//
// Weston's view of its windows comes from its scene-graph debug stream;
// no Wayland client can see another's windows.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/account.h"
#include "tests/e2e/beat_watch.h"
#include "tests/e2e/child_process.h"
#include "tests/e2e/lamps.h"
#include "tests/e2e/stall_meter.h"
#include "tests/e2e/weston_screen.h"
#include "tests/e2e/x_display.h"

namespace {

using namespace std::chrono_literals;
using e2e::Clock;

std::string program;
bool xwayland = false;
// Weston's frame draws a shadow this wide around an X window's frame.
constexpr int kShadow = 32;

// A library to preload into the program that gives its account of its beat.
std::string preload;
// The name of the program's desktop entry, by which the compositor (or, for
// an X window, the desktop) must know the window.
std::string applicationId;

// Runs a helper of Weston's to its end and returns what it printed.
std::string Run(const std::vector<std::string>& command) {
  e2e::ChildProcess helper(command);
  if (!helper.WaitForExit(10s)) ADD_FAILURE() << command.front() << " did not end";
  return helper.Output();
}

// A window as Weston's scene graph shows it.
struct View {
  int left = 0, top = 0, right = 0, bottom = 0;                          // with decorations
  int opaqueLeft = 0, opaqueTop = 0, opaqueRight = 0, opaqueBottom = 0;  // what covers
  std::string appId;  // of a Wayland window: what it told the compositor it is
};

std::optional<View> ViewOf(const std::string& title) {
  const std::string graph = Run({"weston-debug", "scene-graph"});
  const auto at = graph.find("top-level window '" + title + "'");
  if (at == std::string::npos) return std::nullopt;
  const std::string rest = graph.substr(at, graph.find("View ", at + 1) - at);
  std::smatch id;
  const std::regex appId("^top-level window '[^']*' of ([^,]+),");
  const std::string appIdOf = std::regex_search(rest, id, appId) ? id[1].str() : "";
  const std::regex position(R"(position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\))");
  const std::regex opaque(R"(opaque: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\))");
  std::smatch p, o;
  if (!std::regex_search(rest, p, position) || !std::regex_search(rest, o, opaque)) {
    return std::nullopt;
  }
  return View{std::stoi(p[1]), std::stoi(p[2]), std::stoi(p[3]), std::stoi(p[4]), std::stoi(o[1]),
              std::stoi(o[2]), std::stoi(o[3]), std::stoi(o[4]), appIdOf};
}

TEST(WaylandSession, TheWindowShowsBeatsAndClosesWhenTheCompositorAsks) {
  ASSERT_FALSE(program.empty()) << "give the program to run after the test's options";
  const char* weston = std::getenv("WESTON_PID");
  ASSERT_NE(weston, nullptr) << "run under with_weston.sh";
  const Clock::time_point started = Clock::now();  // the program's timer starts later
  // Natively: no X display to prefer. Through XWayland: the session's own.
  std::map<std::string, std::string> environment = e2e::PreloadEnvironment(preload);
  environment["DISPLAY"] = xwayland ? std::getenv("DISPLAY") : "";
  environment["QT_QPA_PLATFORM"] = "";
  e2e::ChildProcess running({program}, environment);

  std::optional<View> view;
  for (const auto end = Clock::now() + 20s; !view && Clock::now() < end;) {
    view = ViewOf("super :)");
    if (!view) std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(view) << "Weston shows no window titled \"super :)\"; the program's output:\n"
                    << running.Output();

  if (!xwayland) {
    EXPECT_EQ(view->appId, applicationId) << "the compositor cannot match the window to its entry";
  }

  // Where the client area lies on the output: all of what covers, or, for
  // an X window, that less the pixel Weston's frame adds around it.
  const int inset = xwayland ? 1 : 0;
  const int left = view->opaqueLeft + inset, top = view->opaqueTop + inset;
  EXPECT_EQ(view->opaqueRight - view->opaqueLeft - 2 * inset, 198) << "the client's width";
  EXPECT_EQ(view->opaqueBottom - view->opaqueTop - 2 * inset, 136) << "the client's height";

  {
    SCOPED_TRACE(
        "in Weston's screenshots: the first tick a second after the timer's start, then 301 ms");
    e2e::WestonScreen screen;
    ASSERT_EQ(screen.Error(), "") << "Weston's output cannot be read";
    const auto read = [&]() -> std::optional<e2e::Lamps> {
      // A shot waits for Weston's next repaint, at 60 Hz: a reading takes a
      // frame or two. A screen that cannot be read is told of after the
      // watch.
      if (!screen.Shoot(2s)) {
        std::this_thread::sleep_for(50ms);
        return std::nullopt;
      }
      const e2e::Rgb leftPixel = screen.PixelAt(left + 48, top + 48);
      const e2e::Rgb rightPixel = screen.PixelAt(left + 152, top + 48);
      const e2e::Lamps lamps{e2e::Classify(leftPixel), e2e::Classify(rightPixel)};
      // With many sessions busy side by side, a shot now and then shows a
      // lamp in neither of its colours, between two readings that are
      // right (seen at the first tick). Such a reading is no state of the
      // screen's and is left out, said on the test's log; a lamp that keeps
      // a wrong colour still fails, as the screen then never follows the
      // program.
      if (lamps.left == e2e::Lamp::Other || lamps.right == e2e::Lamp::Other) {
        std::fprintf(stderr, "a shot showed the lamps as %d,%d,%d and %d,%d,%d: left out\n",
                     leftPixel.r, leftPixel.g, leftPixel.b, rightPixel.r, rightPixel.g,
                     rightPixel.b);
        return std::nullopt;
      }
      return lamps;
    };
    e2e::BeatJudge judge([&running] { return running.Output(); }, started);
    for (const std::string& fault : judge.Watch(
             read, 15s, [](const e2e::ScreenWatch& watch) { return watch.changes.size() > 6; })) {
      ADD_FAILURE() << fault;
    }
    ASSERT_EQ(screen.Error(), "") << "Weston's output could not be read";
  }

  if (xwayland) {
    SCOPED_TRACE("through XWayland: the frame's corner where the window asks, at 192, 124");
    e2e::XDisplay x;
    const Window window = x.WaitForWindow("super :)", 10s);
    ASSERT_NE(window, 0U);
    // Weston's window manager frames the window first and moves the frame
    // into place after; the X server knows the place a moment after Weston.
    const e2e::Rect shown{left, top, 198, 136};
    const auto agree = [&shown](const e2e::Rect& c) { return c.x == shown.x && c.y == shown.y; };
    e2e::Rect client = x.ClientRect(window);
    for (const auto end = Clock::now() + 5s; !agree(client) && Clock::now() < end;) {
      std::this_thread::sleep_for(50ms);
      client = x.ClientRect(window);
    }
    EXPECT_TRUE(agree(client)) << "X places the client at " << client.x << "," << client.y
                               << ", Weston shows it at " << shown.x << "," << shown.y;
    EXPECT_EQ(client.width, 198);
    EXPECT_EQ(client.height, 136);
    EXPECT_EQ(x.WindowClass(window), applicationId)
        << "the desktop cannot match the window to its entry";
    // Weston's frame lies within its view, inside a shadow 32 pixels wide
    // (its theme's margin). Nothing scales here, so the corner is exact.
    const auto asked = x.AskedPosition(window);
    const std::string askedText =
        asked ? std::to_string(asked->x) + "," + std::to_string(asked->y) : "no place";
    EXPECT_EQ(view->left + kShadow, 192) << "the window asked for " << askedText;
    EXPECT_EQ(view->top + kShadow, 124) << "the window asked for " << askedText;
  }

  {
    SCOPED_TRACE("the compositor asks the window to close: the program ends with 0");
    ASSERT_EQ(kill(std::atoi(weston), SIGUSR1), 0);
    const auto status = running.WaitForExit(10s);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_EQ(*status, 0) << running.Output();
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Measures the machine's hold-ups from the start: a watch the machine was
  // held in is taken again.
  e2e::MachineStalls();
  int first = 1;
  for (; first < argc; ++first) {
    const std::string option = argv[first];
    if (option == "--xwayland") {
      xwayland = true;
    } else if (option.rfind("--preload=", 0) == 0) {
      preload = option.substr(option.find('=') + 1);
    } else if (option.rfind("--app-id=", 0) == 0) {
      applicationId = option.substr(option.find('=') + 1);
    } else {
      break;
    }
  }
  if (first < argc) program = argv[first];
  return RUN_ALL_TESTS();
}
