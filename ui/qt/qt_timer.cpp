#include "ui/qt/qt_timer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <ctime>

namespace ui::qt {

namespace {
constexpr std::int64_t kNsPerSecond = 1'000'000'000;
}

std::int64_t MonotonicNowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * kNsPerSecond + now.tv_nsec;
}

std::int64_t NextDeadline(std::int64_t deadline, std::int64_t period, std::int64_t now) {
  deadline += period;
  if (deadline <= now) deadline += ((now - deadline) / period + 1) * period;
  return deadline;
}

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

bool QtTimerPeer::Arm(std::int64_t deadlineNs) {
  itimerspec spec{};
  spec.it_value.tv_sec = deadlineNs / kNsPerSecond;
  spec.it_value.tv_nsec = deadlineNs % kNsPerSecond;
  return timerfd_settime(fd_, TFD_TIMER_ABSTIME, &spec, nullptr) == 0;
}

bool QtTimerPeer::Start(std::uint32_t periodMs) {
  Stop();
  if (fd_ < 0 || periodMs == 0) return false;
  periodNs_ = static_cast<std::int64_t>(periodMs) * 1'000'000;
  deadlineNs_ = MonotonicNowNs() + periodNs_;
  running_ = Arm(deadlineNs_);
  return running_;
}

void QtTimerPeer::Stop() {
  running_ = false;
  if (fd_ < 0) return;
  const itimerspec disarmed{};
  timerfd_settime(fd_, 0, &disarmed, nullptr);  // also drops an expiry not yet read
}

void QtTimerPeer::Expired() {
  std::uint64_t expirations = 0;
  if (read(fd_, &expirations, sizeof expirations) != sizeof expirations || !running_) return;
  deadlineNs_ = NextDeadline(deadlineNs_, periodNs_, MonotonicNowNs());
  // Armed before the handler runs, so a handler that restarts the timer wins.
  if (!Arm(deadlineNs_)) running_ = false;
  listener_.TimerFired();
}

}  // namespace ui::qt
