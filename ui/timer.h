#pragma once

#include <cstdint>
#include <memory>

#include "ui/component.h"
#include "ui/desktop.h"

namespace ui {

// A repeating timer delivered through the message loop. It runs while it is
// enabled, has a handler and a non-zero period. Writing a different Interval
// restarts it with the new period from that moment; writing the same value
// leaves it undisturbed. When the desktop has no timer to give, the write
// raises EOutOfResources and the timer stays stopped.
class TTimer : public TComponent, private TimerListener {
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  std::uint32_t Interval() const { return interval_; }
  void SetInterval(std::uint32_t milliseconds);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  const TNotifyEvent& OnTimer() const { return onTimer_; }
  void SetOnTimer(TNotifyEvent handler);

  // Designer-only placement; no effect at run time.
  int Left() const { return left_; }
  int Top() const { return top_; }
  void SetLeft(int value) { left_ = value; }
  void SetTop(int value) { top_ = value; }

  bool Running() const { return running_; }

 private:
  void UpdateTimer();
  void TimerFired() noexcept override;

  std::uint32_t interval_ = 1000;
  bool enabled_ = true;
  bool running_ = false;
  TNotifyEvent onTimer_;
  int left_ = 0;
  int top_ = 0;
  std::unique_ptr<TimerPeer> peer_;
};

}  // namespace ui
