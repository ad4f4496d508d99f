#pragma once

#include <windows.h>

#include <cstdint>

#include "ui/win32/win32_desktop.h"
#include "ui/win32/win32_waitable_timer.h"

namespace ui::win32 {

// A repeating timer on a waitable timer as precise as the system gives,
// waited on by the desktop's message loop. The kernel keeps the grid start + n x period, so a late
// tick never delays the ones after it; the timer resets itself when it is waited on, so the
// deadlines that pass while the loop is busy make one tick. Starting it again replaces the period
// and drops a deadline not yet seen.
class Win32TimerPeer : public TimerPeer, private Waitable {
 public:
  Win32TimerPeer(Win32Desktop& desktop, TimerListener& listener);
  ~Win32TimerPeer() override;
  Win32TimerPeer(const Win32TimerPeer&) = delete;
  Win32TimerPeer& operator=(const Win32TimerPeer&) = delete;

  bool Start(std::uint32_t periodMs) override;
  void Stop() override;

 private:
  HANDLE Handle() const override { return timer_.Handle(); }
  void Signalled() noexcept override { listener_.TimerFired(); }

  Win32Desktop& desktop_;
  TimerListener& listener_;
  WaitableTimer timer_;
  bool watched_ = false;
};

}  // namespace ui::win32
