#include "ui/win32/win32_controls.h"

#include <commctrl.h>

#include <algorithm>

#include "ui/errors.h"
#include "ui/shape_geometry.h"
#include "ui/win32/win32_text.h"

namespace ui::win32 {

namespace {

HWND CreateChild(HINSTANCE instance, HWND parent, const wchar_t* windowClass,
                 const std::string& text, DWORD style, const Bounds& bounds) {
  HWND window = CreateWindowExW(0, windowClass, Widen(text).c_str(), WS_CHILD | WS_VISIBLE | style,
                                bounds.left, bounds.top, bounds.width, bounds.height, parent,
                                nullptr, instance, nullptr);
  if (!window) throw EOutOfResources("the desktop refused a control window");
  return window;
}

template <class Peer>
Peer* PeerOf(HWND window) {
  return reinterpret_cast<Peer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

}  // namespace

LRESULT CALLBACK ShapeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers every pixel
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      if (const auto* peer = PeerOf<Win32ShapePeer>(window)) peer->Paint(dc);
      EndPaint(window, &paint);
      return 0;
    }
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

Win32ShapePeer::Win32ShapePeer(HINSTANCE instance, HWND parent, const ShapeSpec& spec,
                               HBRUSH background)
    : spec_(spec), background_(background) {
  window_ = CreateChild(instance, parent, kShapeClass, spec.name, 0, spec.bounds);
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32ShapePeer::~Win32ShapePeer() { DestroyWindow(window_); }

void Win32ShapePeer::SetBrushColor(TColor color) {
  if (color == spec_.brushColor) return;
  spec_.brushColor = color;
  InvalidateRect(window_, nullptr, FALSE);  // painted with the next WM_PAINT
}

void Win32ShapePeer::SetPen(TColor color, int width) {
  spec_.penColor = color;
  spec_.penWidth = width;
  InvalidateRect(window_, nullptr, FALSE);
}

void Win32ShapePeer::Paint(HDC dc) const {
  RECT client;
  GetClientRect(window_, &client);
  FillRect(dc, &client, background_);

  const int pen = spec_.penWidth;
  const Bounds box = FigureBox(spec_.kind, client.right, client.bottom, pen);
  const int x = box.left, y = box.top, w = box.width, h = box.height;

  HPEN outline = pen > 0 ? CreatePen(PS_SOLID, pen, spec_.penColor)
                         : static_cast<HPEN>(GetStockObject(NULL_PEN));
  HBRUSH fill = CreateSolidBrush(spec_.brushColor);
  HGDIOBJ oldPen = SelectObject(dc, outline);
  HGDIOBJ oldBrush = SelectObject(dc, fill);
  const int corner = std::min(w, h) / 4;
  switch (spec_.kind) {
    case ShapeKind::Rectangle:
    case ShapeKind::Square:
      Rectangle(dc, x, y, x + w, y + h);
      break;
    case ShapeKind::RoundRect:
    case ShapeKind::RoundSquare:
      RoundRect(dc, x, y, x + w, y + h, corner, corner);
      break;
    case ShapeKind::Ellipse:
    case ShapeKind::Circle:
      Ellipse(dc, x, y, x + w, y + h);
      break;
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(fill);
  if (pen > 0) DeleteObject(outline);
}

Win32TrackBarPeer::Win32TrackBarPeer(HINSTANCE instance, HWND parent, const TrackBarSpec& spec,
                                     TrackBarListener& listener, HFONT font)
    : listener_(listener) {
  window_ = CreateChild(instance, parent, TRACKBAR_CLASSW, "",
                        WS_TABSTOP | TBS_HORZ | TBS_BOTTOM | TBS_AUTOTICKS | TBS_FIXEDLENGTH,
                        spec.bounds);
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SendMessageW(window_, TBM_SETRANGEMIN, FALSE, spec.min);
  SendMessageW(window_, TBM_SETRANGEMAX, FALSE, spec.max);
  SendMessageW(window_, TBM_SETTICFREQ, static_cast<WPARAM>(spec.frequency), 0);
  SendMessageW(window_, TBM_SETLINESIZE, 0, spec.lineSize);
  SendMessageW(window_, TBM_SETPAGESIZE, 0, spec.pageSize);
  SendMessageW(window_, TBM_SETTHUMBLENGTH, static_cast<WPARAM>(spec.thumbLength), 0);
  SendMessageW(window_, TBM_SETPOS, TRUE, spec.position);
}

Win32TrackBarPeer::~Win32TrackBarPeer() { DestroyWindow(window_); }

void Win32TrackBarPeer::SetRange(int min, int max) {
  SendMessageW(window_, TBM_SETRANGEMIN, FALSE, min);
  SendMessageW(window_, TBM_SETRANGEMAX, TRUE, max);
}

// Set by the program: the control sends no notification for it.
void Win32TrackBarPeer::SetPosition(int position) {
  SendMessageW(window_, TBM_SETPOS, TRUE, position);
}

void Win32TrackBarPeer::Scrolled() {
  listener_.UserMoved(static_cast<int>(SendMessageW(window_, TBM_GETPOS, 0, 0)));
}

Win32StaticTextPeer::Win32StaticTextPeer(HINSTANCE instance, HWND parent,
                                         const StaticTextSpec& spec, HFONT font) {
  window_ =
      CreateChild(instance, parent, L"STATIC", spec.caption, SS_LEFT | SS_NOPREFIX, spec.bounds);
  SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

Win32StaticTextPeer::~Win32StaticTextPeer() { DestroyWindow(window_); }

void Win32StaticTextPeer::SetCaption(const std::string& caption) {
  SetWindowTextW(window_, Widen(caption).c_str());
}

}  // namespace ui::win32
