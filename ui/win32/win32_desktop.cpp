#include "ui/win32/win32_desktop.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "ui/errors.h"
#include "ui/win32/win32_text.h"
#include "ui/win32/win32_timer.h"
#include "ui/win32/win32_window.h"

namespace ui::win32 {

namespace {
constexpr const wchar_t* kPollWindowClass = L"BeatPollWindow";
constexpr UINT_PTR kPollTimer = 1;
}  // namespace

Win32Desktop::Win32Desktop() : instance_(GetModuleHandleW(nullptr)) {
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
  if (!InitCommonControlsEx(&controls)) {
    throw EDesktopUnavailable("the common controls could not be initialised");
  }
  RegisterWindowClasses(instance_);

  WNDCLASSEXW pollClass{};
  pollClass.cbSize = sizeof(pollClass);
  pollClass.lpfnWndProc = PollWindowProc;
  pollClass.hInstance = instance_;
  pollClass.lpszClassName = kPollWindowClass;
  RegisterClassExW(&pollClass);
  pollWindow_ = CreateWindowExW(0, kPollWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                instance_, nullptr);
  if (!pollWindow_) throw EDesktopUnavailable("the desktop refused a window for the timers");
  SetWindowLongPtrW(pollWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32Desktop::~Win32Desktop() {
  if (pollWindow_) DestroyWindow(pollWindow_);
}

std::unique_ptr<WindowPeer> Win32Desktop::OpenWindow(const WindowSpec& spec,
                                                     WindowListener& listener) {
  return std::make_unique<Win32WindowPeer>(instance_, *this, spec, listener);
}

std::unique_ptr<TimerPeer> Win32Desktop::CreateTimer(TimerListener& listener) {
  return std::make_unique<Win32TimerPeer>(*this, listener);
}

// GetSysColor answers 0x00BBGGRR, our own layout.
TColor Win32Desktop::SystemColor(int index) const { return GetSysColor(index); }

void Win32Desktop::RunLoop() {
  MSG message;
  for (;;) {
    const auto count = static_cast<DWORD>(handles_.size());
    const DWORD woken = MsgWaitForMultipleObjectsEx(count, handles_.data(), INFINITE, QS_ALLINPUT,
                                                    MWMO_INPUTAVAILABLE);
    if (woken < WAIT_OBJECT_0 + count) {
      watched_[woken - WAIT_OBJECT_0]->Signalled();
      continue;
    }
    if (woken != WAIT_OBJECT_0 + count) {
      throw EDesktopUnavailable("the message loop's wait failed (error " +
                                std::to_string(GetLastError()) + ")");
    }
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) return;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

void Win32Desktop::QuitLoop() { PostQuitMessage(0); }

void Win32Desktop::ShowError(const std::string& message) {
  wchar_t path[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  const wchar_t* title = path;
  for (const wchar_t* c = path; *c; ++c) {
    if (*c == L'\\' || *c == L'/') title = c + 1;
  }
  EnterModalLoop();
  MessageBoxW(GetActiveWindow(), Widen(message).c_str(), title, MB_OK | MB_ICONERROR);
  LeaveModalLoop();
}

bool Win32Desktop::Watch(Waitable& waitable) {
  if (handles_.size() >= MAXIMUM_WAIT_OBJECTS - 1) return false;  // one place is the queue's
  watched_.push_back(&waitable);
  handles_.push_back(waitable.Handle());
  return true;
}

void Win32Desktop::Unwatch(Waitable& waitable) {
  const auto found = std::find(watched_.begin(), watched_.end(), &waitable);
  if (found == watched_.end()) return;
  handles_.erase(handles_.begin() + (found - watched_.begin()));
  watched_.erase(found);
}

void Win32Desktop::EnterModalLoop() {
  if (modalDepth_++ == 0) SetTimer(pollWindow_, kPollTimer, USER_TIMER_MINIMUM, nullptr);
}

void Win32Desktop::LeaveModalLoop() {
  if (modalDepth_ > 0 && --modalDepth_ == 0) KillTimer(pollWindow_, kPollTimer);
}

void Win32Desktop::PollAll() {
  // A copy: what is signalled may start or free others.
  const std::vector<Waitable*> watched = watched_;
  for (Waitable* waitable : watched) {
    if (std::find(watched_.begin(), watched_.end(), waitable) == watched_.end()) continue;
    if (WaitForSingleObject(waitable->Handle(), 0) == WAIT_OBJECT_0) waitable->Signalled();
  }
}

LRESULT CALLBACK Win32Desktop::PollWindowProc(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
  if (message == WM_TIMER && wParam == kPollTimer) {
    auto* desktop = reinterpret_cast<Win32Desktop*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (desktop) desktop->PollAll();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace ui::win32
