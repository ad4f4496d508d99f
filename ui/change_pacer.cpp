/*
 * Changed opens or joins a wait, Due gives its end, and Announced must follow an announcement to
 * restart the interval.
 */
#include "ui/change_pacer.h"

namespace ui {

bool ChangePacer::Changed(Clock::time_point now) {
  if (waiting_) return false;
  if (!last_ || now - *last_ >= interval_) return true;
  // last_ is set whenever this is, so Due may dereference it unchecked.
  waiting_ = true;
  return false;
}

std::optional<ChangePacer::Clock::time_point> ChangePacer::Due() const {
  if (!waiting_) return std::nullopt;
  return *last_ + interval_;
}

void ChangePacer::Announced(Clock::time_point now) {
  last_ = now;
  waiting_ = false;
}

}  // namespace ui
