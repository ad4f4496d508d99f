#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "ui/desktop.h"
#include "ui/win32/win32_modal_waiter.h"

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
// its own. The wait answers handles before messages, so while handles keep
// winning it the loop gives every queued message its turn (paints and input
// included) at least once a display frame: a tick slower than its period
// cannot starve the window, and a beat faster than the screen does not pay
// for a look at the queue after every tick.
//
// The system's own modal loops (a window dragged by its frame, a menu, a
// caption button held down, a message box) do not wait for our handles, and
// some read only mouse messages. While one runs, a waiter thread waits for
// the handles instead and sends each signal to this thread, which every
// loop serves. The waiter only runs during those loops: a tick sent from
// another thread costs more CPU than one taken in the loop's own wait (1.6
// times, the Wine server's included, under Wine at a 1 ms beat: bench/run's
// "wine-system-loop" row against its "wine" row).
class Win32Desktop : public Desktop {
 public:
  Win32Desktop();
  ~Win32Desktop() override;
  Win32Desktop(const Win32Desktop&) = delete;
  Win32Desktop& operator=(const Win32Desktop&) = delete;

  std::unique_ptr<WindowPeer> OpenWindow(const WindowSpec& spec, WindowListener& listener) override;
  std::unique_ptr<TimerPeer> CreateTimer(TimerListener& listener) override;
  TColor SystemColor(int index) const override;
  // Runs until QuitLoop; not to be nested (a run starts with no quit asked).
  void RunLoop() override;
  void QuitLoop() override;
  void ShowError(const std::string& message) override;

  // Adds a handle to the loop's wait; false when the wait is full.
  bool Watch(Waitable& waitable);
  void Unwatch(Waitable& waitable);

  // Starts COM on this thread, once: assistive technology reads the forms'
  // objects through it. Only when one is asked for, as most runs never are.
  bool StartCom();

  // A modal loop of the system's begins or ends (they may nest).
  void EnterModalLoop();
  void LeaveModalLoop();

  // The clock of the loop and of the repaint throttles: the performance
  // counter; and a frame of the display on it.
  static LONGLONG Now();
  LONGLONG Frame() const { return frame_; }

 private:
  static LRESULT CALLBACK TickWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Serves a signal the waiter sent, of the watched handle at `index`,
  // then every other one that is signalled too: the waiter's wait, like the
  // loop's, answers the first signalled handle, and none may wait behind one
  // that is always due.
  void ServeSignalled(std::size_t index);

  HINSTANCE instance_;
  bool comStarted_ = false;
  HWND tickWindow_ = nullptr;  // receives what the waiter sends
  std::unique_ptr<ModalWaiter> waiter_;
  int modalDepth_ = 0;
  std::uintptr_t nextId_ = 1;
  // What is watched, in the same order in each: the loop's wait takes the
  // handles as a list of their own; the waiter waits for the entries.
  std::vector<Waitable*> watched_;
  std::vector<HANDLE> handles_;
  std::vector<std::shared_ptr<ModalWaiter::Entry>> entries_;
  std::vector<HANDLE> waitOrder_;  // handles_, from the one after the last served
  std::size_t nextFirst_ = 0;
  LONGLONG frame_ = 0;
  LONGLONG lastQueueTurn_ = 0;  // when the loop last looked at its queue
  bool quitting_ = false;       // QuitLoop was called
};

}  // namespace ui::win32
