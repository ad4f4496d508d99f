/*
 * Each setter that affects running stores its value and calls UpdateTimer, which stops the peer
 * and restarts it if the conditions hold.
 */
#include "ui/timer.h"

#include "ui/application.h"
#include "ui/errors.h"

namespace ui {

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {}

TTimer::~TTimer() {
  if (peer_) peer_->Stop();
}

void TTimer::SetInterval(std::uint32_t milliseconds) {
  if (milliseconds == interval_) return;
  interval_ = milliseconds;
  UpdateTimer();
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  UpdateTimer();
}

// Has no equality check, so assigning a handler restarts a running period.
void TTimer::SetOnTimer(TNotifyEvent handler) {
  onTimer_ = std::move(handler);
  UpdateTimer();
}

void TTimer::UpdateTimer() {
  if (peer_) peer_->Stop();
  // Cleared before the early return and the throw, so Running() is false after either.
  running_ = false;
  if (!enabled_ || interval_ == 0 || !onTimer_) return;
  if (!peer_) peer_ = CurrentApplication().Desktop().CreateTimer(*this);
  if (!peer_->Start(interval_)) throw EOutOfResources(kNoTimersMessage);
  running_ = true;
}

void TTimer::TimerFired() noexcept {
  Dispatch([this] {
    if (onTimer_) onTimer_(this);
  });
}

}  // namespace ui
