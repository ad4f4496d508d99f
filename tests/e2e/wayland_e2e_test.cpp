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

#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/child_process.h"
#include "tests/e2e/x_display.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string program;
bool xwayland = false;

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
};

std::optional<View> ViewOf(const std::string& title) {
  const std::string graph = Run({"weston-debug", "scene-graph"});
  const auto at = graph.find("top-level window '" + title + "'");
  if (at == std::string::npos) return std::nullopt;
  const std::string rest = graph.substr(at, graph.find("View ", at + 1) - at);
  const std::regex position(R"(position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\))");
  const std::regex opaque(R"(opaque: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\))");
  std::smatch p, o;
  if (!std::regex_search(rest, p, position) || !std::regex_search(rest, o, opaque)) {
    return std::nullopt;
  }
  return View{std::stoi(p[1]), std::stoi(p[2]), std::stoi(p[3]), std::stoi(p[4]),
              std::stoi(o[1]), std::stoi(o[2]), std::stoi(o[3]), std::stoi(o[4])};
}

// The whole output, as Weston last drew it.
QImage Screenshot() {
  const auto folder = std::filesystem::temp_directory_path() /
                      ("screenshot-" + std::to_string(getpid()) + "-" +
                       std::to_string(Clock::now().time_since_epoch().count()));
  std::filesystem::create_directory(folder);
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  Run({"weston-screenshooter"});
  std::filesystem::current_path(previous);
  QImage image;
  for (const auto& file : std::filesystem::directory_iterator(folder)) {
    image.load(QString::fromStdString(file.path().string()));
  }
  std::filesystem::remove_all(folder);
  return image;
}

enum class Lamp { Black, Red, Green, Other };

Lamp Classify(const QColor& c) {
  if (c == QColor(0, 0, 0)) return Lamp::Black;
  if (c == QColor(255, 0, 0)) return Lamp::Red;
  if (c == QColor(0, 128, 0)) return Lamp::Green;
  return Lamp::Other;
}

TEST(WaylandSession, TheWindowShowsBeatsAndClosesWhenTheCompositorAsks) {
  ASSERT_FALSE(program.empty()) << "give the program to run after the test's options";
  const char* weston = std::getenv("WESTON_PID");
  ASSERT_NE(weston, nullptr) << "run under with_weston.sh";
  // Natively: no X display to prefer. Through XWayland: the session's own.
  e2e::ChildProcess beat(
      {program}, {{"DISPLAY", xwayland ? std::getenv("DISPLAY") : ""}, {"QT_QPA_PLATFORM", ""}});

  std::optional<View> view;
  for (const auto end = Clock::now() + 20s; !view && Clock::now() < end;) {
    view = ViewOf("super :)");
    if (!view) std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(view) << "Weston shows no window titled \"super :)\"; the program's output:\n"
                    << beat.Output();

  // Where the client area lies on the output.
  int left = view->opaqueLeft, top = view->opaqueTop;
  if (xwayland) {
    SCOPED_TRACE("through XWayland: an X window that asks for its stored place");
    e2e::XDisplay x;
    const Window window = x.WaitForWindow("super :)", 10s);
    ASSERT_NE(window, 0U);
    // Weston's window manager frames the window first and moves the frame
    // into place after; the X server knows the place a moment after Weston.
    const auto shownByWeston = [&view](const e2e::Rect& c) {
      return c.x >= view->opaqueLeft && c.y >= view->opaqueTop &&
             c.x + c.width <= view->opaqueRight && c.y + c.height <= view->opaqueBottom;
    };
    e2e::Rect client = x.ClientRect(window);
    for (const auto end = Clock::now() + 5s; !shownByWeston(client) && Clock::now() < end;) {
      std::this_thread::sleep_for(50ms);
      client = x.ClientRect(window);
    }
    ASSERT_TRUE(shownByWeston(client)) << "X places the window at " << client.x << "," << client.y
                                       << ", outside what Weston shows";
    EXPECT_EQ(client.width, 198);
    EXPECT_EQ(client.height, 136);
    const auto asked = x.AskedPosition(window);
    ASSERT_TRUE(asked) << "the window's size hints name no position";
    EXPECT_EQ(asked->x, 192);
    EXPECT_EQ(asked->y, 124);
    // Weston honours it: its frame's corner lies there, the client inside.
    std::printf("Weston placed the X window's client at %d,%d (frame and shadow from %d,%d)\n",
                client.x, client.y, view->left, view->top);
    left = client.x;
    top = client.y;
  } else {
    SCOPED_TRACE("natively: Weston's own record of the window");
    EXPECT_EQ(view->opaqueRight - view->opaqueLeft, 198) << "the client's width";
    EXPECT_EQ(view->opaqueBottom - view->opaqueTop, 136) << "the client's height";
  }

  {
    SCOPED_TRACE("the lamps alternate, one lit at a time, in Weston's screenshots");
    std::vector<std::pair<Lamp, Lamp>> states;
    for (const auto end = Clock::now() + 4s; Clock::now() < end;) {
      const QImage shot = Screenshot();
      ASSERT_FALSE(shot.isNull()) << "no screenshot";
      const std::pair<Lamp, Lamp> now{Classify(shot.pixelColor(left + 48, top + 48)),
                                      Classify(shot.pixelColor(left + 152, top + 48))};
      if (states.empty() || states.back() != now) states.push_back(now);
    }
    const std::pair<Lamp, Lamp> leftLit{Lamp::Red, Lamp::Black}, rightLit{Lamp::Black, Lamp::Green};
    std::size_t lit = 0;
    while (lit < states.size() && states[lit] != leftLit && states[lit] != rightLit) ++lit;
    ASSERT_LT(lit, states.size()) << "no lamp was ever lit";
    for (std::size_t i = 0; i < lit; ++i) {
      EXPECT_TRUE(states[i] == (std::pair{Lamp::Black, Lamp::Black}) ||
                  states[i].first == Lamp::Other)
          << "before the first tick the lamps are black";
    }
    for (std::size_t i = lit; i < states.size(); ++i) {
      EXPECT_TRUE(states[i] == leftLit || states[i] == rightLit) << "a mixed state at " << i;
    }
    EXPECT_GE(states.size() - lit, 4U) << "the lamps changed too seldom";
  }

  {
    SCOPED_TRACE("the compositor asks the window to close: the program ends with 0");
    ASSERT_EQ(kill(std::atoi(weston), SIGUSR1), 0);
    const auto status = beat.WaitForExit(10s);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_EQ(*status, 0) << beat.Output();
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  int first = 1;
  if (first < argc && std::string(argv[first]) == "--xwayland") {
    xwayland = true;
    ++first;
  }
  if (first < argc) program = argv[first];
  return RUN_ALL_TESTS();
}
