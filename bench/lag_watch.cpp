// The observer of the on-screen lag: watches a beat window's lamps on the X
// server and stamps each new state of them when it first sees it.
//
//   beat_lag_watch [--seconds 30]
//
// It waits up to 20 s for the window titled "super :)", then watches until
// the window goes or S seconds have passed. It sleeps until the server
// reports damage to the window, then reads both lamps' centres in one small
// image: so it costs the server and the machine next to nothing between
// changes, where polling would keep a core and the server busy. A state is
// stamped (CLOCK_MONOTONIC) at the end of the first reading that shows it:
// the pixels changed before that, by at most the report's delivery and one
// reading. Prints one JSON line: each state seen as [stamp ns, "left" |
// "right" | "dark", ns from the report to the stamp, ns the reading took],
// when the watch began, how many readings it made, and its own CPU time.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/platform_probe.h"
#include "tests/e2e/lamps.h"
#include "tests/e2e/x_display.h"

namespace {

using namespace std::chrono_literals;

// The lamps' centres, in the window's pixels (both windows lay them out so).
constexpr int kLeftX = 16 + 32;
constexpr int kRightX = 120 + 32;
constexpr int kY = 16 + 32;

// A window not viewable yet, or gone: the reading fails and the watch goes
// on, or ends on the window's destruction.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

int ChannelOf(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const unsigned long top = mask >> shift;
  return static_cast<int>(((pixel & mask) >> shift) * 255 / top);
}

e2e::Rgb RgbOf(XImage* image, int x) {
  const unsigned long pixel = XGetPixel(image, x, 0);
  return {ChannelOf(pixel, image->red_mask), ChannelOf(pixel, image->green_mask),
          ChannelOf(pixel, image->blue_mask)};
}

// The beat's state as the lamps show it; nothing while the reading fails or
// shows a state between two (one lamp drawn, the other not yet).
std::optional<const char*> ReadState(Display* display, Window window) {
  XImage* image =
      XGetImage(display, window, kLeftX, kY, kRightX - kLeftX + 1, 1, AllPlanes, ZPixmap);
  if (!image) return std::nullopt;
  const e2e::Lamps lamps{e2e::Classify(RgbOf(image, 0)),
                         e2e::Classify(RgbOf(image, kRightX - kLeftX))};
  XDestroyImage(image);
  if (lamps == e2e::kLeftLit) return "left";
  if (lamps == e2e::kRightLit) return "right";
  if (lamps == e2e::kDark) return "dark";
  return std::nullopt;
}

struct Seen {
  std::int64_t at;
  const char* state;
  std::int64_t sinceReport;
  std::int64_t reading;
};

}  // namespace

int main(int argc, char** argv) {
  try {
    double seconds = 30;
    if (argc == 3 && std::strcmp(argv[1], "--seconds") == 0) {
      seconds = std::stod(argv[2]);
    } else if (argc != 1) {
      throw std::invalid_argument("usage: beat_lag_watch [--seconds S]");
    }
    const Window window = e2e::XDisplay().WaitForWindow("super :)", 20s, 5ms);
    if (!window) throw std::runtime_error("no window appeared within 20 s");
    Display* display = XOpenDisplay(nullptr);
    if (!display) throw std::runtime_error("no X display");
    XSetErrorHandler(IgnoreErrors);
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
      throw std::runtime_error("the X server has no DAMAGE extension");
    }
    XSelectInput(display, window, StructureNotifyMask);
    const Damage damage = XDamageCreate(display, window, XDamageReportNonEmpty);

    const std::int64_t from = bench::NowNs();
    const double cpuFrom = bench::CpuSeconds();
    const std::int64_t end = from + static_cast<std::int64_t>(seconds * 1e9);
    std::vector<Seen> seen;
    seen.reserve(4096);
    const char* last = nullptr;
    long readings = 0;
    bool damaged = true;  // the first reading: the state before any report
    std::int64_t reportedAt = from;
    for (bool open = true; open;) {
      while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == damageEvent + XDamageNotify && !damaged) {
          damaged = true;
          reportedAt = bench::NowNs();
        } else if (event.type == DestroyNotify) {
          open = false;
        }
      }
      const std::int64_t now = bench::NowNs();
      if (!open || now >= end) break;
      if (damaged) {
        // Subtracted before the reading, so that drawing after it is
        // reported again.
        damaged = false;
        XDamageSubtract(display, damage, None, None);
        const std::int64_t start = bench::NowNs();
        const std::optional<const char*> state = ReadState(display, window);
        const std::int64_t done = bench::NowNs();
        ++readings;
        if (state && (!last || std::strcmp(*state, last) != 0)) {
          seen.push_back({done, *state, done - reportedAt, done - start});
          last = *state;
        }
        continue;
      }
      pollfd connection{ConnectionNumber(display), POLLIN, 0};
      poll(&connection, 1, static_cast<int>((end - now) / 1'000'000 + 1));
    }
    const double cpu = bench::CpuSeconds() - cpuFrom;
    const double wall = static_cast<double>(bench::NowNs() - from) / 1e9;
    XCloseDisplay(display);

    std::printf("{\"seen\": [");
    for (std::size_t i = 0; i < seen.size(); ++i) {
      std::printf("%s[%lld, \"%s\", %lld, %lld]", i ? ", " : "", static_cast<long long>(seen[i].at),
                  seen[i].state, static_cast<long long>(seen[i].sinceReport),
                  static_cast<long long>(seen[i].reading));
    }
    std::printf("], \"from_ns\": %lld, \"readings\": %ld, \"watch_s\": %.3f, \"cpu_s\": %.4f}\n",
                static_cast<long long>(from), readings, wall, cpu);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "beat_lag_watch: %s\n", error.what());
    return 1;
  }
}
