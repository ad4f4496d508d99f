#pragma once

#include <windows.h>

#include <vector>

namespace ui::win32 {

// Waits, on a thread of its own, for the message loop's handles while the
// system runs a loop of its own, and sends each one that is signalled to the
// user-interface thread as `message` (wParam: its index in the list given to
// Begin). The system's loops read only their own messages, some only the
// mouse's, so neither our wait nor a posted or window-timer message reaches
// them; a sent message is served by every one of them, on the thread that
// runs it. The thread does nothing else: the work of a tick stays on the
// user-interface thread.
class ModalWaiter {
 public:
  ModalWaiter(HWND target, UINT message);
  ~ModalWaiter();
  ModalWaiter(const ModalWaiter&) = delete;
  ModalWaiter& operator=(const ModalWaiter&) = delete;

  // Whether the thread is there; without it Begin does nothing.
  bool Running() const { return thread_ != nullptr; }
  // Waits for `handles` until End. They must stay open until then.
  void Begin(const std::vector<HANDLE>& handles);
  // Returns once the thread waits no more. It takes the messages the thread
  // sends meanwhile: their receiver sees Ending() and should only note them.
  void End();
  bool Ending() const { return ending_; }

 private:
  static DWORD WINAPI Run(void* self);
  void Serve();

  HWND target_;
  UINT message_;
  HANDLE begin_ = nullptr;  // auto-reset: a list is ready
  HANDLE end_ = nullptr;    // auto-reset: stop waiting
  HANDLE ended_ = nullptr;  // auto-reset: no longer waiting
  HANDLE thread_ = nullptr;
  bool waiting_ = false;
  bool ending_ = false;
  bool quitting_ = false;
  std::vector<HANDLE> handles_;  // written only while the thread does not wait
};

}  // namespace ui::win32
