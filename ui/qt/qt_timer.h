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
// The deadlines are kept by the kernel, in a periodic Linux timerfd watched
// by the toolkit's event loop: precise to well under a millisecond, where the
// toolkit's own timers round to whole milliseconds, and with one system call
// per tick.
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

  TimerListener& listener_;
  int fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  bool running_ = false;
};

}  // namespace ui::qt
