#include "ui/win32/win32_timer.h"

namespace ui::win32 {

bool Win32TimerPeer::Start(std::uint32_t periodMs) {
  Stop();
  const UINT_PTR id = desktop_.NewTimerId();
  if (SetTimer(desktop_.TimerWindow(), id, periodMs, nullptr) == 0) return false;
  id_ = id;
  desktop_.Register(id_, &listener_);
  return true;
}

void Win32TimerPeer::Stop() {
  if (id_ == 0) return;
  KillTimer(desktop_.TimerWindow(), id_);
  desktop_.Unregister(id_);
  id_ = 0;
}

}  // namespace ui::win32
