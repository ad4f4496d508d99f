#pragma once

#include <windows.h>

#include "ui/win32/win32_desktop.h"

namespace ui::win32 {

// Repaints the changed areas of a window together, at most once per display
// frame: a beat faster than the screen costs a paint per frame, not one per
// tick. A change after a quiet frame is repainted at once, and so is every
// change made before that paint comes: the system paints when the loop has
// nothing else to do, so all changes of one pass reach the screen together.
class RepaintThrottle : private Waitable {
 public:
  RepaintThrottle(Win32Desktop& desktop, HWND window);
  ~RepaintThrottle();
  RepaintThrottle(const RepaintThrottle&) = delete;
  RepaintThrottle& operator=(const RepaintThrottle&) = delete;

  void Request(const RECT& area);
  // The window has just painted.
  void Painted();

 private:
  HANDLE Handle() const override { return timer_; }
  void Signalled() noexcept override;
  void Open();

  Win32Desktop& desktop_;
  HWND window_;
  HANDLE timer_ = nullptr;  // one-shot, for a repaint put off to the next frame
  bool watched_ = false;
  bool pending_ = false;          // the timer runs for the next frame
  bool open_ = false;             // changes go to the window at once, until it paints
  RECT dirty_{};                  // changes put off to the next frame
  LONGLONG countsPerSecond_ = 1;  // of the performance counter
  LONGLONG frame_ = 0;            // in performance counter units
  LONGLONG lastPaint_ = 0;        // performance counter
};

}  // namespace ui::win32
