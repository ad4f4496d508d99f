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
  if (std::find(dirty_.begin(), dirty_.end(), widget) == dirty_.end()) dirty_.emplace_back(widget);
  if (timer_.isActive()) return;
  const qint64 wait = sinceFlush_.isValid() ? FrameMs() - sinceFlush_.elapsed() : 0;
  timer_.start(static_cast<int>(std::max<qint64>(0, wait)));
}

void RepaintThrottle::Flush() {
  sinceFlush_.start();
  for (const auto& widget : dirty_) {
    if (widget) widget->update();
  }
  dirty_.clear();
}

int RepaintThrottle::FrameMs() const {
  const QScreen* screen = window_->screen();
  return FrameMilliseconds(screen ? screen->refreshRate() : 0);
}

}  // namespace ui::qt
