#pragma once

#include <windows.h>

#include <vector>

#include "ui/desktop.h"

namespace ui::win32 {

// Something the message loop waits for besides messages: a waitable handle
// (an auto-reset one, which the wait resets) and what to do, on the
// user-interface thread, when it is signalled.
class Waitable {
 public:
  virtual HANDLE Handle() const = 0;
  virtual void Signalled() noexcept = 0;

 protected:
  ~Waitable() = default;
};

// The desktop on the plain Win32 API.
//
// Its message loop waits for messages and for the handles of its timers
// together (MsgWaitForMultipleObjectsEx), so a tick is dispatched on the
// user-interface thread as soon as it is due, with no thread or message of
// its own. The system's own modal loops (a window dragged or sized by its
// frame, a menu, a message box) do not wait for our handles; while one runs,
// a window timer polls them instead, at the window timer's coarser grain.
// (A waiter thread posting a message per tick would serve every modal loop
// alike, but costs two cross-thread calls a tick: under Wine, 10.7 % CPU at
// a 1 ms beat against 5.9 % for waiting in the loop.)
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

  // Adds a handle to the loop's wait; false when the wait is full.
  bool Watch(Waitable& waitable);
  void Unwatch(Waitable& waitable);

  // A modal loop of the system's begins or ends (they may nest).
  void EnterModalLoop();
  void LeaveModalLoop();

 private:
  static LRESULT CALLBACK PollWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void PollAll();

  HINSTANCE instance_;
  HWND pollWindow_ = nullptr;
  int modalDepth_ = 0;
  std::vector<Waitable*> watched_;
  std::vector<HANDLE> handles_;  // the same, as the wait takes them
};

}  // namespace ui::win32
