#include "ui/win32/win32_timer.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace ui::win32 {

Win32TimerPeer::Win32TimerPeer(Win32Desktop& desktop, TimerListener& listener)
    : desktop_(desktop), listener_(listener) {
  // Without a timer, or a place in the loop's wait, every Start fails, which
  // the layer reports as the desktop having no timer to give.
  timer_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                  TIMER_ALL_ACCESS);
  if (!timer_) timer_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  if (timer_) watched_ = desktop_.Watch(*this);
}

Win32TimerPeer::~Win32TimerPeer() {
  if (watched_) desktop_.Unwatch(*this);
  if (timer_) CloseHandle(timer_);
}

bool Win32TimerPeer::Start(std::uint32_t periodMs) {
  Stop();
  if (!watched_ || periodMs == 0 || periodMs > 0x7FFFFFFF) return false;
  LARGE_INTEGER due;
  due.QuadPart = -10'000LL * periodMs;  // relative, in 100 ns units
  return SetWaitableTimer(timer_, &due, static_cast<LONG>(periodMs), nullptr, nullptr, FALSE);
}

void Win32TimerPeer::Stop() {
  if (!timer_) return;
  CancelWaitableTimer(timer_);
  // Cancelling leaves a deadline already passed signalled; taking it here
  // keeps it from the loop.
  WaitForSingleObject(timer_, 0);
}

}  // namespace ui::win32
