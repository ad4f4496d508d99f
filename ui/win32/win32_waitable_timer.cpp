/*
 * Creates a high-resolution timer or, failing that, a plain one with the system timer's resolution
 * raised; the destructor undoes only what succeeded.
 */
#include "ui/win32/win32_waitable_timer.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace ui::win32 {

WaitableTimer::WaitableTimer(Resolution wanted, SystemTimer system) : system_(system) {
  if (wanted == Resolution::High) {
    handle_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                     TIMER_ALL_ACCESS);
    if (handle_) return;
  }
  handle_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  // Remembered only when granted, as each timeBeginPeriod needs one matching timeEndPeriod.
  raised_ = handle_ && system_.ask(1) == TIMERR_NOERROR;
}

WaitableTimer::~WaitableTimer() {
  if (raised_) system_.giveBack(1);
  if (handle_) CloseHandle(handle_);
}

}  // namespace ui::win32
