/*
 * Gathers changed areas into one rectangle and invalidates it either at once or when a one-shot
 * timer expires. Request chooses between the two, Open hands the rectangle over and lets later
 * changes straight through, and Painted ends that and starts the next frame's count.
 */
#include "ui/win32/win32_repaint_throttle.h"

#include "ui/frame_pacing.h"

namespace ui::win32 {

namespace {

LONGLONG Now() {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return counter.QuadPart;
}

double RefreshRate() {
  DEVMODEW mode{};
  mode.dmSize = sizeof(mode);
  return EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode) ? mode.dmDisplayFrequency : 0;
}

}  // namespace

RepaintThrottle::RepaintThrottle(Win32Desktop& desktop, HWND window)
    : desktop_(desktop), window_(window) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  countsPerSecond_ = frequency.QuadPart;
  frame_ = countsPerSecond_ * FrameMilliseconds(RefreshRate()) / 1000;
  if (timer_.Handle()) watched_ = desktop_.Watch(*this);
}

RepaintThrottle::~RepaintThrottle() {
  if (watched_) desktop_.Unwatch(*this);
}

void RepaintThrottle::Request(const RECT& area) {
  UnionRect(&dirty_, &dirty_, &area);
  if (open_) {
    Open();
    return;
  }
  const LONGLONG now = Now();
  if (pending_ && now - due_ <= frame_) return;
  pending_ = false;
  // With a frame of 16 ms and the last paint 5 ms ago, 11 ms are left; at zero or less the frame
  // is over.
  const LONGLONG wait = lastPaint_ + frame_ - now;
  if (wait <= 0 || !watched_) {
    Open();  // without a timer of its own, every change is painted
    return;
  }
  LARGE_INTEGER due;
  // At 10,000,000 counts a second, a wait of 110,000 gives -110,001: the extra unit covers what
  // the division cuts off.
  due.QuadPart = -(wait * 10'000'000 / countsPerSecond_) - 1;  // relative, 100 ns units
  pending_ = SetWaitableTimer(timer_.Handle(), &due, 0, nullptr, nullptr, FALSE);
  due_ = now + wait;
  if (!pending_) Open();
}

void RepaintThrottle::Signalled() noexcept {
  if (!pending_) return;  // late, after a request that found it lost and opened
  pending_ = false;
  Open();
}

void RepaintThrottle::Open() {
  open_ = true;
  if (IsRectEmpty(&dirty_)) return;
  InvalidateRect(window_, &dirty_, FALSE);
  SetRectEmpty(&dirty_);
}

void RepaintThrottle::Painted() {
  open_ = false;
  lastPaint_ = Now();
}

}  // namespace ui::win32
