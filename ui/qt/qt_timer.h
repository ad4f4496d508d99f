#pragma once

#include <QTimer>

#include "ui/desktop.h"

namespace ui::qt {

// A repeating timer on the toolkit's precise timers: the default coarse kind
// may fire several per cent early or late, which a 301 ms beat would show.
class QtTimerPeer : public TimerPeer {
 public:
  explicit QtTimerPeer(TimerListener& listener);
  bool Start(std::uint32_t periodMs) override;
  void Stop() override { timer_.stop(); }

 private:
  QTimer timer_;
};

}  // namespace ui::qt
