/*
 * Request either passes an update straight to Qt or queues the widget until the single-shot timer
 * runs Flush; Painted ends the direct path and restarts the clock that the next wait is measured
 * from.
 */
#include "ui/qt/qt_repaint_throttle.h"

#include <QScreen>
#include <algorithm>

#include "ui/frame_pacing.h"

namespace ui::qt {

RepaintThrottle::RepaintThrottle(QWidget* window) : window_(window) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, window, [this] { Flush(); });
}

void RepaintThrottle::Request(QWidget* widget) {
  if (!open_ && !timer_.isActive()) {
    // Before the first paint there is no wait; with a 16 ms frame and 5 ms elapsed it is 11 ms.
    const qint64 wait = sincePaint_.isValid() ? FrameMs() - sincePaint_.elapsed() : 0;
    if (wait > 0) timer_.start(static_cast<int>(wait));
    open_ = wait <= 0;
  }
  if (open_) {
    widget->update();
  } else if (std::find(dirty_.begin(), dirty_.end(), widget) == dirty_.end()) {
    dirty_.emplace_back(widget);
  }
}

void RepaintThrottle::Painted() {
  open_ = false;
  sincePaint_.start();
}

void RepaintThrottle::Flush() {
  open_ = true;
  for (const auto& widget : dirty_) {
    // Null if the widget was destroyed while it waited.
    if (widget) widget->update();
  }
  dirty_.clear();
}

int RepaintThrottle::FrameMs() const {
  const QScreen* screen = window_->screen();
  return FrameMilliseconds(screen ? screen->refreshRate() : 0);
}

}  // namespace ui::qt
