#include "ui/qt/qt_timer.h"

#include <limits>

namespace ui::qt {

QtTimerPeer::QtTimerPeer(TimerListener& listener) {
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, &timer_, [&listener] { listener.TimerFired(); });
}

bool QtTimerPeer::Start(std::uint32_t periodMs) {
  if (periodMs > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) return false;
  timer_.start(static_cast<int>(periodMs));
  return timer_.isActive();
}

}  // namespace ui::qt
