#pragma once

#include <windows.h>

#include "ui/win32/win32_desktop.h"
#include "ui/win32/win32_waitable_timer.h"

namespace ui::win32 {

// Repaints the changed areas of a window together, at most once per display
// frame: a beat faster than the screen costs a paint per frame, not one per
// tick. A change after a quiet frame is repainted at once, and so is every
// change made before that paint comes: the system paints when the loop has
// nothing else to do, so all changes of one pass reach the screen together.
// Its timer is as precise as the tick's: a put-off repaint on a plain timer
// could come a whole system timer tick (15.6 ms) late.
//
// A request while the timer is pending waits for it, unless it is due more
// than a frame ago: then its signal was lost (the desktop's waiter drops a
// signal that comes while the one before it is still being served, which an
// error box opened from inside a served signal can make happen) and the
// request repaints at once, so a lost signal never stops the repaints.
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
  HANDLE Handle() const override { return timer_.Handle(); }
  void Signalled() noexcept override;
  void Open();

  Win32Desktop& desktop_;
  HWND window_;
  WaitableTimer timer_;  // one-shot, for a repaint put off to the next frame
  bool watched_ = false;
  bool pending_ = false;          // the timer runs for the next frame
  LONGLONG due_ = 0;              // when it expires: performance counter
  bool open_ = false;             // changes go to the window at once, until it paints
  RECT dirty_{};                  // changes put off to the next frame
  LONGLONG countsPerSecond_ = 1;  // of the performance counter
  LONGLONG frame_ = 0;            // in performance counter units
  LONGLONG lastPaint_ = 0;        // performance counter
};

}  // namespace ui::win32
