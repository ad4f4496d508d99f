#include "ui/win32/win32_desktop.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "ui/errors.h"
#include "ui/frame_pacing.h"
#include "ui/win32/win32_text.h"
#include "ui/win32/win32_timer.h"
#include "ui/win32/win32_window.h"

namespace ui::win32 {

namespace {

constexpr const wchar_t* kTickWindowClass = L"BeatTickWindow";
constexpr UINT kSignalled = WM_APP + 1;  // wParam: the id of the signalled entry

// The program's name, as its file is named without the extension ("beat"
// for beat.exe), as a desktop names an application.
std::wstring ProgramName() {
  wchar_t path[MAX_PATH] = L"";
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring name(path, length < MAX_PATH ? length : 0);
  name.erase(0, name.find_last_of(L"\\/") + 1);  // npos + 1 is 0
  if (const auto dot = name.rfind(L'.'); dot != std::wstring::npos && dot > 0) name.erase(dot);
  return name;
}

double RefreshRate() {
  DEVMODEW mode{};
  mode.dmSize = sizeof(mode);
  return EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode) ? mode.dmDisplayFrequency : 0;
}

BOOL CALLBACK PaintNow(HWND window, LPARAM /*unused*/) {
  UpdateWindow(window);
  return TRUE;
}

}  // namespace

Win32Desktop::Win32Desktop() : instance_(GetModuleHandleW(nullptr)) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  frame_ = frequency.QuadPart * FrameMilliseconds(RefreshRate()) / 1000;
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
  if (!InitCommonControlsEx(&controls)) {
    throw EDesktopUnavailable("the common controls could not be initialised");
  }
  RegisterWindowClasses(instance_);

  WNDCLASSEXW tickClass{};
  tickClass.cbSize = sizeof(tickClass);
  tickClass.lpfnWndProc = TickWindowProc;
  tickClass.hInstance = instance_;
  tickClass.lpszClassName = kTickWindowClass;
  RegisterClassExW(&tickClass);
  tickWindow_ = CreateWindowExW(0, kTickWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                instance_, nullptr);
  if (!tickWindow_) throw EDesktopUnavailable("the desktop refused a window for the timers");
  SetWindowLongPtrW(tickWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  waiter_ = std::make_unique<ModalWaiter>(tickWindow_, kSignalled);
  if (!waiter_->Running()) {
    DestroyWindow(tickWindow_);
    throw EDesktopUnavailable("the desktop refused a thread for the timers");
  }
}

Win32Desktop::~Win32Desktop() {
  waiter_.reset();  // it sends to the window
  DestroyWindow(tickWindow_);
  if (comStarted_) CoUninitialize();
}

std::unique_ptr<WindowPeer> Win32Desktop::OpenWindow(const WindowSpec& spec,
                                                     WindowListener& listener) {
  return std::make_unique<Win32WindowPeer>(instance_, *this, spec, listener);
}

std::unique_ptr<TimerPeer> Win32Desktop::CreateTimer(TimerListener& listener) {
  return std::make_unique<Win32TimerPeer>(*this, listener);
}

LONGLONG Win32Desktop::Now() {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return counter.QuadPart;
}

// GetSysColor answers 0x00BBGGRR, our own layout.
TColor Win32Desktop::SystemColor(int index) const { return GetSysColor(index); }

void Win32Desktop::RunLoop() {
  MSG message;
  quitting_ = false;  // a quit asked for before is still in the queue
  while (!quitting_) {
    // The wait answers the first signalled handle in its list, so the list
    // starts after the one served last: none waits behind one always due.
    const auto count = static_cast<DWORD>(handles_.size());
    waitOrder_.resize(count);
    for (DWORD i = 0; i < count; ++i) waitOrder_[i] = handles_[(nextFirst_ + i) % count];
    const DWORD woken = MsgWaitForMultipleObjectsEx(count, waitOrder_.data(), INFINITE, QS_ALLINPUT,
                                                    MWMO_INPUTAVAILABLE);
    if (woken < WAIT_OBJECT_0 + count) {
      const std::size_t index = (nextFirst_ + (woken - WAIT_OBJECT_0)) % count;
      nextFirst_ = index + 1;
      watched_[index]->Signalled();
      // The wait answers handles before messages: while handles keep
      // winning it, the queue still gets its turn once a frame. Checking it
      // after every handle would cost a beat faster than the screen a queue
      // check per tick, a call to the server under Wine.
      if (Now() - lastQueueTurn_ < frame_) continue;
    } else if (woken != WAIT_OBJECT_0 + count) {
      throw EDesktopUnavailable("the message loop's wait failed (error " +
                                std::to_string(GetLastError()) + ")");
    }
    lastQueueTurn_ = Now();
    while (!quitting_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) return;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  // Ended by the flag: the quit message, where no other loop took it, is
  // this loop's and must not end the next one.
  PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

void Win32Desktop::ServeSignalled(std::size_t index) {
  const std::size_t count = watched_.size();
  if (index >= count) return;
  watched_[index]->Signalled();
  // What is signalled may start or free others: look each one up anew.
  for (std::size_t step = 1; step < count; ++step) {
    const std::size_t next = (index + step) % count;
    if (next < handles_.size() && WaitForSingleObject(handles_[next], 0) == WAIT_OBJECT_0) {
      watched_[next]->Signalled();
    }
  }
}

bool Win32Desktop::StartCom() {
  if (!comStarted_) comStarted_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  return comStarted_;
}

void Win32Desktop::QuitLoop() {
  // Asked from inside a loop of the system's (a menu's, when the window is
  // closed while its system menu is open), the quit message may be taken by
  // that loop as its own: the flag ends ours all the same. And an open
  // menu is ended, or the program would go on until someone left it. Both
  // are needed: Wine's menu loop ends at once when ended here and leaves
  // the quit message, but other loops take it.
  quitting_ = true;
  EndMenu();
  PostQuitMessage(0);
}

void Win32Desktop::ShowError(const std::string& message) {
  const std::wstring title = ProgramName();
  EnterModalLoop();
  MessageBoxW(GetActiveWindow(), Widen(message).c_str(), title.empty() ? nullptr : title.c_str(),
              MB_OK | MB_ICONERROR);
  LeaveModalLoop();
}

bool Win32Desktop::Watch(Waitable& waitable) {
  if (handles_.size() >= MAXIMUM_WAIT_OBJECTS - 1) return false;  // one place is the queue's
  auto entry = std::make_shared<ModalWaiter::Entry>(waitable.Handle(), nextId_++);
  if (!entry->handle) return false;
  watched_.push_back(&waitable);
  handles_.push_back(waitable.Handle());
  entries_.push_back(std::move(entry));
  waiter_->SetEntries(entries_);
  return true;
}

void Win32Desktop::Unwatch(Waitable& waitable) {
  const auto found = std::find(watched_.begin(), watched_.end(), &waitable);
  if (found == watched_.end()) return;
  const auto index = found - watched_.begin();
  watched_.erase(found);
  handles_.erase(handles_.begin() + index);
  entries_.erase(entries_.begin() + index);
  waiter_->SetEntries(entries_);
}

void Win32Desktop::EnterModalLoop() {
  if (modalDepth_++ == 0) waiter_->Begin();
}

void Win32Desktop::LeaveModalLoop() {
  if (modalDepth_ > 0 && --modalDepth_ == 0) waiter_->End();
}

LRESULT CALLBACK Win32Desktop::TickWindowProc(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
  if (message != kSignalled) return DefWindowProcW(window, message, wParam, lParam);
  auto* desktop = reinterpret_cast<Win32Desktop*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!desktop) return 0;
  // By its id: what was watched when it was sent may be gone by now.
  const auto& entries = desktop->entries_;
  const auto found = std::find_if(entries.begin(), entries.end(),
                                  [wParam](const auto& entry) { return entry->id == wParam; });
  if (found == entries.end()) return 0;
  const std::shared_ptr<ModalWaiter::Entry> entry = *found;  // serving may unwatch it
  desktop->ServeSignalled(static_cast<std::size_t>(found - entries.begin()));
  // The system's loop may take no paint message (a caption button's takes
  // only the mouse's): what the signal changed is painted now, in one go.
  EnumThreadWindows(GetCurrentThreadId(), PaintNow, 0);
  // Only now may the waiter send this one again: its signals that came
  // meanwhile make no more ticks, so a tick slower than its period leaves
  // the system's loop a gap for the mouse. (An error box opened from a tick
  // sent here therefore does not tick that timer while it is open.)
  entry->sent = false;
  return 0;
}

}  // namespace ui::win32
