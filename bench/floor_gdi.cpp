// The floor on Windows: the two lamps drawn with plain GDI, ticked by a
// periodic high-resolution waitable timer and paced by a second, one-shot,
// for a paint put off to the next frame; the thread waits for both and for
// its messages in one wait, and does nothing else.

#include <windows.h>

#include <cstdio>
#include <stdexcept>

#include "bench/floor.h"
#include "bench/platform_probe.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

// Exactly one lamp is lit at a time, so this one flag describes both; the first tick turns it
// true, red on the left.
bool leftLit = false;
bool changed = false;  // since the last paint
long paints = 0;
std::int64_t lastPaint = 0;

void Draw(HDC dc, int left, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  HGDIOBJ old = SelectObject(dc, brush);
  Ellipse(dc, left, 16, left + 65, 16 + 65);
  // The brush has to be out of the device context before it can be deleted; without the deletion
  // every paint would leak two brushes.
  SelectObject(dc, old);
  DeleteObject(brush);
}

// Shared by WM_PAINT and the loop in main, so a repaint asked for by the system also restarts the
// frame interval and clears the pending change.
void Paint(HDC dc) {
  Draw(dc, 16, leftLit ? RGB(255, 0, 0) : RGB(0, 0, 0));
  Draw(dc, 120, leftLit ? RGB(0, 0, 0) : RGB(0, 128, 0));
  lastPaint = bench::NowNs();
  changed = false;
  ++paints;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    // BeginPaint also validates the window's update region; without it WM_PAINT would keep coming
    // back.
    Paint(BeginPaint(window, &paint));
    EndPaint(window, &paint);
    return 0;
  }
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(window, message, wParam, lParam);
}

// Without the manual-reset flag, a wait that the timer satisfies also resets it, so one expiry
// wakes the loop once.
HANDLE Timer() {
  HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                        TIMER_ALL_ACCESS);
  if (!timer) throw std::runtime_error("no high-resolution waitable timer");
  return timer;
}

// Relative, in 100 ns units.
LARGE_INTEGER In(std::int64_t ns) {
  LARGE_INTEGER due;
  // A negative due time is relative. The extra unit makes up for the division's rounding down:
  // 16,000,000 ns gives -160,001, just past the frame's end and not short of it.
  due.QuadPart = -(ns / 100) - 1;
  return due;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const bench::FloorOptions options = bench::ParseFloorOptions(argc, argv);
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_OWNDC;  // one device context, kept: each tick may draw at once
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"FloorWindow";
    RegisterClassExW(&windowClass);
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // This is the client area; AdjustWindowRect moves the edges outwards for the caption and
    // borders, so left and top can turn negative and the size is taken from the differences.
    RECT frame{0, 0, 198, 136};
    AdjustWindowRect(&frame, style, FALSE);
    HWND window =
        CreateWindowExW(0, L"FloorWindow", L"super :)", style, 192, 124, frame.right - frame.left,
                        frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    if (!window) throw std::runtime_error("no window");
    const HDC dc = GetDC(window);

    HANDLE timers[2] = {Timer(), Timer()};  // the beat's, the next frame's
    LARGE_INTEGER first = In(bench::kFirstTickNs);
    if (!SetWaitableTimer(timers[0], &first, static_cast<LONG>(options.periodMs), nullptr, nullptr,
                          FALSE)) {
      throw std::runtime_error("the timer did not start");
    }
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);

    bench::FloorRun run;
    double cpuStart = 0;
    long paintsStart = 0;
    std::int64_t endAt = 0;
    bool paceArmed = false;
    for (bool open = true; open;) {
      // When several are ready the lowest index is returned, so a beat goes before a put-off
      // paint, and both before messages. MWMO_INPUTAVAILABLE also wakes for input already seen but
      // still queued, which would otherwise wait for something new.
      const DWORD woken =
          MsgWaitForMultipleObjectsEx(2, timers, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
      const std::int64_t now = bench::NowNs();
      if (woken == WAIT_OBJECT_0) {
        run.ticks.push_back(now);
        // The first tick is the baseline: the run's end, the CPU time and the paint count start
        // here, leaving out the window's creation. Until then endAt is 0 and the end check is
        // skipped.
        if (run.ticks.size() == 1) {
          endAt = now + static_cast<std::int64_t>(options.seconds * 1e9);
          cpuStart = bench::CpuSeconds();
          paintsStart = paints;
        }
        leftLit = !leftLit;
        changed = true;
        if (paceArmed) {
          // The next frame's timer paints it.
        } else if (now - lastPaint >= bench::kFrameNs) {
          Paint(dc);
        } else {
          // With a 1 ms period and a paint at 0 ms, the tick at 1 ms arms the timer for 15 ms
          // more; later ticks only flip the state, and the paint at about 16 ms shows the latest
          // one. If arming fails, paceArmed stays false and the next tick tries again.
          LARGE_INTEGER due = In(lastPaint + bench::kFrameNs - now);
          paceArmed = SetWaitableTimer(timers[1], &due, 0, nullptr, nullptr, FALSE);
        }
      } else if (woken == WAIT_OBJECT_0 + 1) {
        paceArmed = false;
        // A WM_PAINT may have drawn the latest state since the timer was armed; then there is
        // nothing left to paint.
        if (changed) Paint(dc);
      } else if (woken == WAIT_OBJECT_0 + 2) {
        MSG message;
        // One wake can stand for several messages, so the queue is emptied before waiting again,
        // unless WM_QUIT ends the loop.
        while (open && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
          if (message.message == WM_QUIT) open = false;
          TranslateMessage(&message);
          DispatchMessageW(&message);
        }
      } else {
        throw std::runtime_error("the wait failed");
      }
      if (endAt != 0 && now >= endAt) open = false;
    }
    run.cpuSeconds = bench::CpuSeconds() - cpuStart;
    run.paints = paints - paintsStart;
    DestroyWindow(window);
    bench::PrintFloorRow("floor-gdi", options, run);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "floor_gdi: %s\n", error.what());
    return 1;
  }
}
