// The floor on X11: the two lamps drawn with plain Xlib, the thread asleep
// until an absolute deadline (the next tick, or a paint put off to the next
// frame) and nothing else. Events are read, without waiting, after each wake.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "bench/floor.h"
#include "bench/platform_probe.h"

namespace {

// Its graphics context goes with the display.
class Lamps {
 public:
  Lamps(Display* display, Window window)
      : display_(display), window_(window), gc_(XCreateGC(display, window, 0, nullptr)) {}

  // The left one red or the right one green, each with its black outline.
  void Paint(bool leftLit) {
    Draw(16, leftLit ? 0xFF0000 : 0x000000);
    Draw(120, leftLit ? 0x000000 : 0x008000);
    XFlush(display_);
  }

 private:
  void Draw(int left, unsigned long rgb) {
    XSetForeground(display_, gc_, rgb);
    XFillArc(display_, window_, gc_, left, 16, 64, 64, 0, 360 * 64);
    XSetForeground(display_, gc_, 0x000000);
    XDrawArc(display_, window_, gc_, left, 16, 64, 64, 0, 360 * 64);
  }

  Display* display_;
  Window window_;
  GC gc_;
};

void SleepUntil(std::int64_t ns) {
  const timespec at{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const bench::FloorOptions options = bench::ParseFloorOptions(argc, argv);
    Display* display = XOpenDisplay(nullptr);
    if (!display) throw std::runtime_error("no X display");
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 192, 124, 198,
                                              136, 0, 0x000000, 0xF0F0F0);
    XStoreName(display, window, "super :)");
    XSizeHints size{};
    size.flags = PMinSize | PMaxSize;
    size.min_width = size.max_width = 198;
    size.min_height = size.max_height = 136;
    XSetWMNormalHints(display, window, &size);
    Atom closeAtom = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &closeAtom, 1);
    XSelectInput(display, window, ExposureMask);
    XMapWindow(display, window);
    Lamps lamps(display, window);

    const auto period = static_cast<std::int64_t>(options.periodMs * 1e6);
    std::int64_t tickAt = bench::NowNs() + bench::kFirstTickNs;
    std::int64_t endAt = 0;
    std::int64_t lastPaint = 0;
    bool paintDue = false;  // a change not painted yet
    bool leftLit = false;
    bench::FloorRun run;
    double cpuStart = 0;
    for (bool open = true; open;) {
      SleepUntil(paintDue ? std::min(tickAt, lastPaint + bench::kFrameNs) : tickAt);
      const std::int64_t now = bench::NowNs();
      if (now >= tickAt) {
        run.ticks.push_back(now);
        if (run.ticks.size() == 1) {
          endAt = now + static_cast<std::int64_t>(options.seconds * 1e9);
          cpuStart = bench::CpuSeconds();
        }
        leftLit = !leftLit;
        paintDue = true;
        // Deadlines that passed meanwhile make this one tick.
        while (tickAt <= now) tickAt += period;
      }
      if (paintDue && now - lastPaint >= bench::kFrameNs) {
        lamps.Paint(leftLit);
        lastPaint = now;
        paintDue = false;
        if (!run.ticks.empty()) ++run.paints;
      }
      while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == Expose && event.xexpose.count == 0) lamps.Paint(leftLit);
        if (event.type == ClientMessage &&
            static_cast<Atom>(event.xclient.data.l[0]) == closeAtom) {
          open = false;
        }
      }
      if (endAt != 0 && now >= endAt) open = false;
    }
    run.cpuSeconds = bench::CpuSeconds() - cpuStart;
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    bench::PrintFloorRow("floor-xlib", options, run);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "floor_xlib: %s\n", error.what());
    return 1;
  }
}
