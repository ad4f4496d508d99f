#include "ui/win32/win32_timer.h"

namespace ui::win32 {

Win32TimerPeer::Win32TimerPeer(Win32Desktop& desktop, TimerListener& listener)
    : desktop_(desktop), listener_(listener) {
  // Without a timer, or a place in the loop's wait, every Start fails, which
  // the layer reports as the desktop having no timer to give.
  if (timer_.Handle()) watched_ = desktop_.Watch(*this);
}

Win32TimerPeer::~Win32TimerPeer() {
  if (watched_) desktop_.Unwatch(*this);
}

bool Win32TimerPeer::Start(std::uint32_t periodMs) {
  Stop();
  if (!watched_ || periodMs == 0 || periodMs > 0x7FFFFFFF) return false;
  LARGE_INTEGER due;
  due.QuadPart = -10'000LL * periodMs;  // relative, in 100 ns units
  return SetWaitableTimer(timer_.Handle(), &due, static_cast<LONG>(periodMs), nullptr, nullptr,
                          FALSE);
}

void Win32TimerPeer::Stop() {
  if (!timer_.Handle()) return;
  CancelWaitableTimer(timer_.Handle());
  // Cancelling leaves a deadline already passed signalled; taking it here
  // keeps it from the loop.
  WaitForSingleObject(timer_.Handle(), 0);
}

}  // namespace ui::win32
