#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <timeapi.h>

namespace ui::win32 {

// How the system timer's resolution is asked for and given back; tests
// count the calls.
struct SystemTimer {
  MMRESULT(WINAPI* ask)(UINT) = timeBeginPeriod;
  MMRESULT(WINAPI* giveBack)(UINT) = timeEndPeriod;
};

// A waitable timer as precise as the system gives: a high-resolution one
// from Windows 10 1803 on. Earlier systems refuse the flag; a plain timer
// then expires only on the system timer's ticks, 15.6 ms apart unless some
// program has asked for finer ones, so it asks for 1 ms ticks for as long as
// it lives, and gives them back when it goes (at the latest when the program
// ends).
class WaitableTimer {
 public:
  enum class Resolution { High, System };
  // Tests ask for the system's resolution, to take the path older systems
  // take.
  explicit WaitableTimer(Resolution wanted = Resolution::High, SystemTimer system = {});
  ~WaitableTimer();
  WaitableTimer(const WaitableTimer&) = delete;
  WaitableTimer& operator=(const WaitableTimer&) = delete;

  // Null when the system gave no timer at all.
  HANDLE Handle() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
  bool raised_ = false;  // it holds the system timer at 1 ms ticks
  SystemTimer system_;
};

}  // namespace ui::win32
