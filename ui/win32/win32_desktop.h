#pragma once

#include <windows.h>

#include <cstdint>
#include <map>

#include "ui/desktop.h"

namespace ui::win32 {

class Win32TimerPeer;

// The desktop on the plain Win32 API. Timers are delivered as WM_TIMER to one
// hidden message-only window, through the thread's message loop.
class Win32Desktop : public Desktop {
 public:
  Win32Desktop();
  ~Win32Desktop() override;
  Win32Desktop(const Win32Desktop&) = delete;
  Win32Desktop& operator=(const Win32Desktop&) = delete;

  std::unique_ptr<WindowPeer> OpenWindow(const WindowSpec& spec, WindowListener& listener) override;
  std::unique_ptr<TimerPeer> CreateTimer(TimerListener& listener) override;
  TColor SystemColor(int index) const override;
  void RunLoop() override;
  void QuitLoop() override;
  void ShowError(const std::string& message) override;

  // For the timer peers.
  HWND TimerWindow() const { return timerWindow_; }
  UINT_PTR NewTimerId() { return ++lastTimerId_; }
  void Register(UINT_PTR id, TimerListener* listener);
  void Unregister(UINT_PTR id);

 private:
  static LRESULT CALLBACK TimerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HINSTANCE instance_;
  HWND timerWindow_ = nullptr;
  UINT_PTR lastTimerId_ = 0;
  std::map<UINT_PTR, TimerListener*> timers_;
};

}  // namespace ui::win32
