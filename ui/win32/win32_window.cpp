#include "ui/win32/win32_window.h"

#include <commctrl.h>

#include <cstdio>
#include <cwchar>

#include "ui/errors.h"
#include "ui/win32/win32_controls.h"
#include "ui/win32/win32_text.h"

namespace ui::win32 {

namespace {

constexpr const wchar_t* kFormClass = L"BeatForm";

DWORD StyleFor(BorderKind border) {
  switch (border) {
    case BorderKind::None:
      return WS_POPUP;
    case BorderKind::Dialog:
      return WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    case BorderKind::Single:
      return WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    case BorderKind::Sizeable:
      break;
  }
  return WS_OVERLAPPEDWINDOW;
}

HFONT CreateFontFor(const FontSpec& spec) {
  const auto has = [&spec](FontStyle style) {
    return (spec.styles & static_cast<unsigned>(style)) != 0 ? TRUE : FALSE;
  };
  return CreateFontW(spec.height, 0, 0, 0, has(FontStyle::Bold) ? FW_BOLD : FW_NORMAL,
                     has(FontStyle::Italic), has(FontStyle::Underline), has(FontStyle::StrikeOut),
                     static_cast<BYTE>(spec.charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, Widen(spec.name).c_str());
}

bool IsTrackBar(HWND window) {
  wchar_t name[64] = L"";
  return GetClassNameW(window, name, 64) > 0 && std::wcscmp(name, TRACKBAR_CLASSW) == 0;
}

}  // namespace

void RegisterWindowClasses(HINSTANCE instance) {
  HICON icon = LoadIconW(instance, L"MAINICON");
  if (!icon) icon = LoadIconW(nullptr, IDI_APPLICATION);

  WNDCLASSEXW form{};
  form.cbSize = sizeof(form);
  form.style = CS_HREDRAW | CS_VREDRAW;
  form.lpfnWndProc = Win32WindowPeer::WindowProc;
  form.hInstance = instance;
  form.hIcon = icon;
  form.hIconSm = icon;
  form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  form.lpszClassName = kFormClass;

  WNDCLASSEXW shape{};
  shape.cbSize = sizeof(shape);
  shape.lpfnWndProc = ShapeWindowProc;
  shape.hInstance = instance;
  shape.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  shape.lpszClassName = kShapeClass;

  if (!RegisterClassExW(&form) || !RegisterClassExW(&shape)) {
    throw EDesktopUnavailable("the desktop refused to register the window classes");
  }
}

Win32WindowPeer::Win32WindowPeer(HINSTANCE instance, const WindowSpec& spec,
                                 WindowListener& listener)
    : instance_(instance),
      listener_(listener),
      background_(CreateSolidBrush(spec.color)),
      textColor_(spec.font.color),
      font_(CreateFontFor(spec.font)) {
  const DWORD style = StyleFor(spec.border) | WS_CLIPCHILDREN;
  // The frame is sized by the system from the client area it must hold.
  RECT frame{0, 0, spec.clientWidth, spec.clientHeight};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  window_ = CreateWindowExW(0, kFormClass, Widen(spec.caption).c_str(), style, spec.left, spec.top,
                            frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                            instance_, this);
  if (!window_) {
    DeleteObject(background_);
    DeleteObject(font_);
    throw EOutOfResources("the desktop refused to create the window");
  }
}

Win32WindowPeer::~Win32WindowPeer() {
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
  DeleteObject(background_);
  DeleteObject(font_);
}

std::unique_ptr<ShapePeer> Win32WindowPeer::AddShape(const ShapeSpec& spec) {
  return std::make_unique<Win32ShapePeer>(instance_, window_, spec, background_);
}

std::unique_ptr<TrackBarPeer> Win32WindowPeer::AddTrackBar(const TrackBarSpec& spec,
                                                           TrackBarListener& listener) {
  return std::make_unique<Win32TrackBarPeer>(instance_, window_, spec, listener, font_);
}

std::unique_ptr<StaticTextPeer> Win32WindowPeer::AddStaticText(const StaticTextSpec& spec) {
  return std::make_unique<Win32StaticTextPeer>(instance_, window_, spec, font_);
}

void Win32WindowPeer::SetCaption(const std::string& caption) {
  SetWindowTextW(window_, Widen(caption).c_str());
}

void Win32WindowPeer::RestoreFocus(HWND window) {
  if (IsIconic(window) || IsChild(window, GetFocus())) return;
  HWND target = focus_ && IsWindow(focus_) && IsChild(window, focus_)
                    ? focus_
                    : GetNextDlgTabItem(window, nullptr, FALSE);
  if (target) SetFocus(target);
}

void Win32WindowPeer::Show() {
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
}

LRESULT CALLBACK Win32WindowPeer::WindowProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* peer = reinterpret_cast<Win32WindowPeer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!peer) return DefWindowProcW(window, message, wParam, lParam);
  // Nothing may unwind through the system's code.
  try {
    return peer->Handle(window, message, wParam, lParam);
  } catch (...) {
    std::fputs("an error in a window procedure was dropped\n", stderr);
    return 0;
  }
}

LRESULT Win32WindowPeer::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      listener_.CloseRequested();
      return 0;
    case WM_ACTIVATE: {
      // Keep the control that had the focus, to give it back on return.
      HWND focused = GetFocus();
      if (LOWORD(wParam) == WA_INACTIVE) {
        if (focused && IsChild(window, focused)) focus_ = focused;
        return DefWindowProcW(window, message, wParam, lParam);
      }
      const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
      if (!HIWORD(wParam)) RestoreFocus(window);  // not while minimised
      return result;
    }
    case WM_SETFOCUS:
      // The window itself takes no keys: pass the focus on to its control.
      RestoreFocus(window);
      return 0;
    case WM_SIZE:
      if (wParam == SIZE_RESTORED && GetActiveWindow() == window) RestoreFocus(window);
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(window, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, background_);
      return 1;
    }
    case WM_CTLCOLORSTATIC: {
      // The label and the track bar sit on the form's own background.
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, textColor_);
      SetBkMode(dc, TRANSPARENT);
      return reinterpret_cast<LRESULT>(background_);
    }
    case WM_HSCROLL: {
      HWND control = reinterpret_cast<HWND>(lParam);
      if (control && IsTrackBar(control)) {
        auto* bar = reinterpret_cast<Win32TrackBarPeer*>(GetWindowLongPtrW(control, GWLP_USERDATA));
        if (bar) bar->Scrolled();
      }
      return 0;
    }
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace ui::win32
