#pragma once

#include <QSocketNotifier>
#include <cstdint>
#include <memory>

#include "ui/desktop.h"

namespace ui::qt {

// A repeating timer phase-locked to its start: the n-th firing is due at
// start + n x period on the monotonic clock, so a late firing never delays
// the ones after it. A firing that comes more than a period late stands for
// every deadline it passed: missed ones are not made up.
//
// The deadlines are kept by a Linux timerfd armed for each absolute deadline
// and watched by the toolkit's event loop: precise to well under a
// millisecond, where the toolkit's own timers round to whole milliseconds.
class QtTimerPeer : public TimerPeer {
 public:
  explicit QtTimerPeer(TimerListener& listener);
  ~QtTimerPeer() override;
  QtTimerPeer(const QtTimerPeer&) = delete;
  QtTimerPeer& operator=(const QtTimerPeer&) = delete;

  bool Start(std::uint32_t periodMs) override;
  void Stop() override;

 private:
  void Expired();
  bool Arm(std::int64_t deadlineNs);

  TimerListener& listener_;
  int fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  bool running_ = false;
  std::int64_t periodNs_ = 0;
  std::int64_t deadlineNs_ = 0;
};

// The monotonic clock the deadlines are kept on, in nanoseconds.
std::int64_t MonotonicNowNs();

// The next deadline after `deadline` that is still ahead of `now`, on the
// grid deadline + k x period (k >= 1).
std::int64_t NextDeadline(std::int64_t deadline, std::int64_t period, std::int64_t now);

}  // namespace ui::qt
