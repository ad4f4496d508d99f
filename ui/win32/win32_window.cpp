#include "ui/win32/win32_window.h"

#include <commctrl.h>

#include <algorithm>
#include <chrono>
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

HFONT CreateFontFor(const FontSpec& spec, const Scale& scale) {
  const auto has = [&spec](FontStyle style) {
    return (spec.styles & static_cast<unsigned>(style)) != 0 ? TRUE : FALSE;
  };
  return CreateFontW(scale(spec.height), 0, 0, 0, has(FontStyle::Bold) ? FW_BOLD : FW_NORMAL,
                     has(FontStyle::Italic), has(FontStyle::Underline), has(FontStyle::StrikeOut),
                     static_cast<BYTE>(spec.charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, Widen(spec.name).c_str());
}

// A stored colour as it is now: a system colour is the system's current one.
COLORREF RealColor(TColor color) {
  return IsSystemColor(color) ? GetSysColor(SystemColorIndex(color)) : color;
}

BOOL CALLBACK ForwardMessage(HWND child, LPARAM message) {
  SendMessageW(child, static_cast<UINT>(message), 0, 0);
  return TRUE;
}

template <class T>
void Remove(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

void RegisterWindowClasses(HINSTANCE instance) {
  HICON icon = LoadIconW(instance, L"MAINICON");
  if (!icon) icon = LoadIconW(nullptr, IDI_APPLICATION);

  WNDCLASSEXW form{};
  form.cbSize = sizeof(form);
  form.lpfnWndProc = Win32WindowPeer::WindowProc;
  form.hInstance = instance;
  form.hIcon = icon;
  form.hIconSm = icon;
  form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  form.lpszClassName = kFormClass;
  if (!RegisterClassExW(&form)) {
    throw EDesktopUnavailable("the desktop refused to register the window class");
  }
}

Win32WindowPeer::Win32WindowPeer(HINSTANCE instance, Win32Desktop& desktop, const WindowSpec& spec,
                                 WindowListener& listener)
    : instance_(instance),
      desktop_(desktop),
      listener_(listener),
      spec_(spec),
      style_(StyleFor(spec.border) | WS_CLIPCHILDREN),
      scale_{DpiOf(nullptr), spec.pixelsPerInch > 0 ? spec.pixelsPerInch : 96},
      background_(IsSystemColor(spec.color) ? nullptr : CreateSolidBrush(spec.color)) {
  // Placed and sized for the system's density; Rescale below corrects it
  // where the screen the window lands on has another.
  const SIZE frame =
      FrameSize({scale_(spec.clientWidth), scale_(spec.clientHeight)}, style_, scale_.dpi);
  window_ =
      CreateWindowExW(0, kFormClass, Widen(spec.caption).c_str(), style_, scale_(spec.left),
                      scale_(spec.top), frame.cx, frame.cy, nullptr, nullptr, instance_, this);
  if (!window_) {
    if (background_) DeleteObject(background_);
    throw EOutOfResources("the desktop refused to create the window");
  }
  font_ = CreateFontFor(spec.font, scale_);
  throttle_ = std::make_unique<RepaintThrottle>(desktop_, window_);
  if (const int dpi = DpiOf(window_); dpi != scale_.dpi) Rescale(dpi, nullptr);
}

Win32WindowPeer::~Win32WindowPeer() {
  if (accessibleObject_) {
    // Readers may still hold it: from now on it answers that it is gone.
    accessibleObject_->Disconnect();
    CoDisconnectObject(accessibleObject_, 0);
    accessibleObject_->Release();
  }
  throttle_.reset();
  ReleaseBuffer();
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
  if (background_) DeleteObject(background_);
  DeleteObject(font_);
}

std::unique_ptr<ShapePeer> Win32WindowPeer::AddShape(const ShapeSpec& spec) {
  return std::make_unique<Win32ShapePeer>(*this, spec);
}

std::unique_ptr<TrackBarPeer> Win32WindowPeer::AddTrackBar(const TrackBarSpec& spec,
                                                           TrackBarListener& listener) {
  return std::make_unique<Win32TrackBarPeer>(*this, spec, listener);
}

std::unique_ptr<StaticTextPeer> Win32WindowPeer::AddStaticText(const StaticTextSpec& spec) {
  return std::make_unique<Win32StaticTextPeer>(*this, spec);
}

void Win32WindowPeer::SetCaption(const std::string& caption) {
  SetWindowTextW(window_, Widen(caption).c_str());
}

HBRUSH Win32WindowPeer::Background() const {
  // The system's brush of a system colour is its current colour; it is
  // asked for anew each time, as a colour change may replace it.
  if (background_) return background_;
  HBRUSH system = GetSysColorBrush(SystemColorIndex(spec_.color));
  return system ? system : GetSysColorBrush(COLOR_BTNFACE);  // one Windows does not know
}

void Win32WindowPeer::Attach(Win32ShapePeer& shape) { shapes_.push_back(&shape); }
void Win32WindowPeer::Detach(Win32ShapePeer& shape) { Remove(shapes_, &shape); }
void Win32WindowPeer::Attach(Win32TrackBarPeer& trackBar) { trackBars_.push_back(&trackBar); }
void Win32WindowPeer::Detach(Win32TrackBarPeer& trackBar) { Remove(trackBars_, &trackBar); }
void Win32WindowPeer::Attach(ScaledControl& control) { controls_.push_back(&control); }
void Win32WindowPeer::Detach(ScaledControl& control) { Remove(controls_, &control); }
void Win32WindowPeer::Attach(AccessibleElement& element) { accessible_.push_back(&element); }
void Win32WindowPeer::Detach(AccessibleElement& element) {
  Remove(accessible_, &element);
  if (pacers_.erase(&element) > 0) KillTimer(window_, reinterpret_cast<UINT_PTR>(&element));
}

void Win32WindowPeer::DescriptionChanged(AccessibleElement& element) {
  // Nothing to tell while no reader listens for it.
  if (!IsWinEventHookInstalled(EVENT_OBJECT_DESCRIPTIONCHANGE)) return;
  auto [entry, added] = pacers_.try_emplace(&element, ChangePacer::kAnnouncementInterval);
  ChangePacer& pacer = entry->second;
  const bool waiting = pacer.Due().has_value();
  if (pacer.Changed(ChangePacer::Clock::now())) {
    AnnounceDescription(element);
  } else if (const auto due = pacer.Due(); due && !waiting) {
    // Set once, when a change is first put off: set again, a window timer
    // starts anew, and at a fast beat would never come.
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(*due - ChangePacer::Clock::now());
    SetTimer(window_, reinterpret_cast<UINT_PTR>(&element),
             static_cast<UINT>(std::max<long long>(USER_TIMER_MINIMUM, wait.count())), nullptr);
  }
}

void Win32WindowPeer::AnnounceDescription(AccessibleElement& element) {
  const auto found = std::find(accessible_.begin(), accessible_.end(), &element);
  const auto pacer = pacers_.find(&element);
  if (found == accessible_.end() || pacer == pacers_.end()) return;
  pacer->second.Announced(ChangePacer::Clock::now());
  NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, window_, OBJID_CLIENT,
                 static_cast<LONG>(found - accessible_.begin() + 1));
}

void Win32WindowPeer::PlaceLabel(HWND label, const std::wstring& text) {
  for (const AccessibleElement* element : accessible_) {
    HWND control = element->AccessibleWindow();
    if (!control || control == label || element->AccessibleName() != text) continue;
    HWND before = GetWindow(control, GW_HWNDPREV);
    SetWindowPos(label, before ? before : HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return;
  }
}

void Win32WindowPeer::Rescale(int dpi, const RECT* suggested) {
  scale_.dpi = dpi;
  HFONT old = font_;
  font_ = CreateFontFor(spec_.font, scale_);
  const SIZE client = ClientSize();
  if (IsZoomed(window_) || IsIconic(window_)) {
    // Maximised or minimised, the window keeps that state, and the place and
    // size the system gives it, untouched: setting its placement anew places
    // it again, and under Wine a maximised window so placed was now and then
    // left at its frame's corner, its borders on the screen and its client
    // past the screen's edge. It is fitted to the layout at the new density
    // once restored, at the place it is restored to.
    fitOnRestore_ = true;
  } else if (suggested) {
    SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                 suggested->right - suggested->left, suggested->bottom - suggested->top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    FitClient();
  } else {
    const SIZE frame = FrameSize(client, style_, dpi);
    SetWindowPos(window_, nullptr, scale_(spec_.left), scale_(spec_.top), frame.cx, frame.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    FitClient();
  }
  for (ScaledControl* control : controls_) control->Rescale();
  DeleteObject(old);
  InvalidateRect(window_, nullptr, TRUE);
}

SIZE Win32WindowPeer::ClientSize() const {
  return {scale_(spec_.clientWidth), scale_(spec_.clientHeight)};
}

void Win32WindowPeer::FitClient() {
  // The client area holds the layout exactly, whatever the frame around it
  // turned out to be (Wine, for one, keeps its frame at the old density).
  const SIZE client = ClientSize();
  RECT inner;
  RECT outer;
  GetClientRect(window_, &inner);
  GetWindowRect(window_, &outer);
  if (inner.right != client.cx || inner.bottom != client.cy) {
    SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left + client.cx - inner.right,
                 outer.bottom - outer.top + client.cy - inner.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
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

void Win32WindowPeer::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window_, &paint);
  // Drawn off screen and put out with one copy: the form's face and every
  // lamp in the area change on the screen at once, with no flicker. The
  // buffer is kept while the client area keeps its size (maximised, restored,
  // scaled to another density, it is made anew): making one per paint costs
  // more than the paint.
  RECT client;
  GetClientRect(window_, &client);
  const SIZE size{client.right, client.bottom};
  if (buffer_ && (size.cx != bufferSize_.cx || size.cy != bufferSize_.cy)) ReleaseBuffer();
  if (!buffer_ && size.cx > 0 && size.cy > 0) {
    buffer_ = CreateCompatibleDC(dc);
    bufferBitmap_ = buffer_ ? CreateCompatibleBitmap(dc, size.cx, size.cy) : nullptr;
    if (bufferBitmap_) {
      bufferOld_ = SelectObject(buffer_, bufferBitmap_);
      bufferSize_ = size;
    } else {
      ReleaseBuffer();  // painted straight this time, and tried again at the next paint
    }
  }
  const RECT& area = paint.rcPaint;
  HDC target = bufferBitmap_ ? buffer_ : dc;
  FillRect(target, &area, Background());
  for (const Win32ShapePeer* shape : shapes_) {
    RECT overlap;
    const RECT box = shape->Area();
    if (IntersectRect(&overlap, &box, &area)) shape->Paint(target);
  }
  if (target == buffer_) {
    BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, buffer_,
           area.left, area.top, SRCCOPY);
  }
  EndPaint(window_, &paint);
  if (throttle_) throttle_->Painted();
}

void Win32WindowPeer::ReleaseBuffer() {
  if (bufferBitmap_) {
    SelectObject(buffer_, bufferOld_);
    DeleteObject(bufferBitmap_);
  }
  if (buffer_) DeleteDC(buffer_);
  buffer_ = nullptr;
  bufferBitmap_ = nullptr;
}

LRESULT CALLBACK Win32WindowPeer::WindowProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  if (message == WM_NCCREATE) {
    // Messages come before CreateWindowExW returns (an accessibility request
    // may be one): from here on the peer answers them with its handle.
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    auto* created = static_cast<Win32WindowPeer*>(create->lpCreateParams);
    created->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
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
      if (wParam == SIZE_RESTORED && fitOnRestore_) {
        // Restored after a density change while maximised or minimised.
        fitOnRestore_ = false;
        FitClient();
      }
      if (wParam == SIZE_RESTORED && GetActiveWindow() == window) RestoreFocus(window);
      return DefWindowProcW(window, message, wParam, lParam);
    // The system runs loops of its own while the window is dragged or sized
    // by its frame and while a menu is open; the timers must not stop then.
    case WM_ENTERSIZEMOVE:
    case WM_ENTERMENULOOP:
      desktop_.EnterModalLoop();
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_EXITSIZEMOVE:
    case WM_EXITMENULOOP:
      desktop_.LeaveModalLoop();
      return DefWindowProcW(window, message, wParam, lParam);
    // A mouse button held on a caption button, or on the caption, is tracked
    // in a loop that announces nothing and reads only the mouse's messages;
    // a system command (move, the menu) may run a loop too.
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_SYSCOMMAND: {
      desktop_.EnterModalLoop();
      const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
      desktop_.LeaveModalLoop();
      return result;
    }
    case WM_DPICHANGED:
      // Any process can send this: a density no screen has is ignored.
      if (HIWORD(wParam) < 48 || HIWORD(wParam) > 960) return 0;
      Rescale(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_GETOBJECT:
      // The lParam is a 32-bit id, sign-extended on 64-bit Windows.
      if (static_cast<DWORD>(lParam) == static_cast<DWORD>(OBJID_CLIENT) && desktop_.StartCom()) {
        if (!accessibleObject_) accessibleObject_ = new FormAccessible(window, accessible_);
        return LresultFromObject(__uuidof(IAccessible), wParam, accessibleObject_);
      }
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers every pixel
    case WM_PAINT:
      Paint();
      return 0;
    case WM_CTLCOLORSTATIC: {
      // The label and the track bar sit on the form's own background.
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, RealColor(spec_.font.color));
      SetBkMode(dc, TRANSPARENT);
      return reinterpret_cast<LRESULT>(Background());
    }
    case WM_TIMER:
      // A lamp's description change put off until now (see
      // DescriptionChanged); the id is the element's address.
      for (AccessibleElement* element : accessible_) {
        if (reinterpret_cast<UINT_PTR>(element) != wParam) continue;
        KillTimer(window, wParam);
        AnnounceDescription(*element);
        return 0;
      }
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_SYSCOLORCHANGE:
      // The user changed the system's colours (a theme, high contrast): the
      // form's face and text follow, and the common controls must be told.
      EnumChildWindows(window, ForwardMessage, static_cast<LPARAM>(message));
      RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
      return 0;
    case WM_HSCROLL: {
      // Only a track bar of this form's own is served: any process may send
      // this naming any window, and another's data is not ours to call.
      HWND control = reinterpret_cast<HWND>(lParam);
      for (Win32TrackBarPeer* bar : trackBars_) {
        if (control && bar->Window() == control) {
          bar->Scrolled();
          break;
        }
      }
      return 0;
    }
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace ui::win32
