#pragma once

#include "ui/win32/win32_desktop.h"

namespace ui::win32 {

// A repeating SetTimer timer. Each start takes a fresh id, so a WM_TIMER of
// an earlier period still in the queue finds no listener and is dropped.
class Win32TimerPeer : public TimerPeer {
 public:
  Win32TimerPeer(Win32Desktop& desktop, TimerListener& listener)
      : desktop_(desktop), listener_(listener) {}
  ~Win32TimerPeer() override { Stop(); }
  bool Start(std::uint32_t periodMs) override;
  void Stop() override;

 private:
  Win32Desktop& desktop_;
  TimerListener& listener_;
  UINT_PTR id_ = 0;
};

}  // namespace ui::win32
