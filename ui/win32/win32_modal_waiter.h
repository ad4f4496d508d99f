#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace ui::win32 {

// Waits, on a thread of its own, for the message loop's handles while the
// system runs a loop of its own, and sends each signal to the user-interface
// thread as `message` (wParam: the id of the handle's entry). The system's
// loops read only their own messages, some only the mouse's, so neither our
// wait nor a posted or window-timer message reaches them; a sent message is
// served by every one of them, on the thread that runs it. The thread does
// nothing else, and never waits for the user-interface thread: the work of a
// tick stays there, and neither thread can hold the other up.
class ModalWaiter {
 public:
  // A handle the thread waits for, as a duplicate of its own, so that the
  // owner may close the original at any time; and the id its signal is sent
  // with. One signal of an entry is on its way at a time: those that come
  // before it is served make no more ticks, as in the loop's own wait.
  struct Entry {
    Entry(HANDLE original, std::uintptr_t id);
    ~Entry();
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    HANDLE handle = nullptr;  // null when the system gave no duplicate: not to be waited for
    const std::uintptr_t id;
    std::atomic<bool> sent{false};  // cleared once the signal has been served
  };

  ModalWaiter(HWND target, UINT message);
  ~ModalWaiter();
  ModalWaiter(const ModalWaiter&) = delete;
  ModalWaiter& operator=(const ModalWaiter&) = delete;

  // Whether the thread is there; without it nothing is waited for.
  bool Running() const { return thread_ != nullptr; }
  // What to wait for from now on, while waiting: entries with a handle, at
  // most MAXIMUM_WAIT_OBJECTS - 1.
  void SetEntries(std::vector<std::shared_ptr<Entry>> entries);
  // Waiting begins or ends. Each returns at once: a signal the thread takes
  // meanwhile is still sent, and served wherever it arrives.
  void Begin() { SetWaiting(true); }
  void End() { SetWaiting(false); }

 private:
  static DWORD WINAPI Run(void* self);
  void Serve();
  void SetWaiting(bool waiting);

  HWND target_;
  UINT message_;
  HANDLE wake_ = nullptr;  // auto-reset: something below changed
  HANDLE thread_ = nullptr;
  SRWLOCK lock_ = SRWLOCK_INIT;  // guards the three below, shared with the thread
  std::vector<std::shared_ptr<Entry>> entries_;
  bool waiting_ = false;
  bool quitting_ = false;
};

}  // namespace ui::win32
