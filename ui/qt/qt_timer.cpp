#include "ui/qt/qt_timer.h"

#include <sys/timerfd.h>
#include <unistd.h>

namespace ui::qt {

QtTimerPeer::QtTimerPeer(TimerListener& listener)
    : listener_(listener), fd_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {
  // Without a descriptor every Start fails, which the layer reports as the
  // desktop having no timer to give.
  if (fd_ < 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                   [this] { Expired(); });
}

QtTimerPeer::~QtTimerPeer() {
  notifier_.reset();
  if (fd_ >= 0) close(fd_);
}

bool QtTimerPeer::Start(std::uint32_t periodMs) {
  running_ = false;
  if (fd_ < 0 || periodMs == 0) return false;
  // The first expiry a period from now, then every period on that grid. This
  // replaces a running period and drops an expiry not yet read.
  itimerspec spec{};
  spec.it_value.tv_sec = periodMs / 1000;
  spec.it_value.tv_nsec = static_cast<long>(periodMs % 1000) * 1'000'000;
  spec.it_interval = spec.it_value;
  running_ = timerfd_settime(fd_, 0, &spec, nullptr) == 0;
  return running_;
}

void QtTimerPeer::Stop() {
  running_ = false;
  if (fd_ < 0) return;
  const itimerspec disarmed{};
  timerfd_settime(fd_, 0, &disarmed, nullptr);  // also drops an expiry not yet read
}

void QtTimerPeer::Expired() {
  // However many deadlines passed since the last read, they make one tick.
  std::uint64_t expirations = 0;
  if (read(fd_, &expirations, sizeof expirations) != sizeof expirations || !running_) return;
  listener_.TimerFired();
}

}  // namespace ui::qt
