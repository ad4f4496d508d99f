#include "ui/win32/win32_desktop.h"

#include <commctrl.h>

#include <cstdio>

#include "ui/errors.h"
#include "ui/win32/win32_text.h"
#include "ui/win32/win32_timer.h"
#include "ui/win32/win32_window.h"

namespace ui::win32 {

namespace {
constexpr const wchar_t* kTimerWindowClass = L"BeatTimerWindow";
}

Win32Desktop::Win32Desktop() : instance_(GetModuleHandleW(nullptr)) {
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
  if (!InitCommonControlsEx(&controls)) {
    throw EDesktopUnavailable("the common controls could not be initialised");
  }
  RegisterWindowClasses(instance_);

  WNDCLASSEXW timerClass{};
  timerClass.cbSize = sizeof(timerClass);
  timerClass.lpfnWndProc = TimerWindowProc;
  timerClass.hInstance = instance_;
  timerClass.lpszClassName = kTimerWindowClass;
  RegisterClassExW(&timerClass);
  timerWindow_ = CreateWindowExW(0, kTimerWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 instance_, nullptr);
  if (!timerWindow_) throw EDesktopUnavailable("the desktop refused a window for the timers");
  SetWindowLongPtrW(timerWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32Desktop::~Win32Desktop() {
  if (timerWindow_) DestroyWindow(timerWindow_);
}

std::unique_ptr<WindowPeer> Win32Desktop::OpenWindow(const WindowSpec& spec,
                                                     WindowListener& listener) {
  return std::make_unique<Win32WindowPeer>(instance_, spec, listener);
}

std::unique_ptr<TimerPeer> Win32Desktop::CreateTimer(TimerListener& listener) {
  return std::make_unique<Win32TimerPeer>(*this, listener);
}

// GetSysColor answers 0x00BBGGRR, our own layout.
TColor Win32Desktop::SystemColor(int index) const { return GetSysColor(index); }

void Win32Desktop::RunLoop() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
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
  MessageBoxW(GetActiveWindow(), Widen(message).c_str(), title, MB_OK | MB_ICONERROR);
}

void Win32Desktop::Register(UINT_PTR id, TimerListener* listener) { timers_[id] = listener; }

void Win32Desktop::Unregister(UINT_PTR id) { timers_.erase(id); }

LRESULT CALLBACK Win32Desktop::TimerWindowProc(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
  if (message == WM_TIMER) {
    auto* desktop = reinterpret_cast<Win32Desktop*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (desktop) {
      const auto found = desktop->timers_.find(wParam);
      // The listener never throws; it hands errors to the application.
      if (found != desktop->timers_.end()) found->second->TimerFired();
    }
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace ui::win32
