/*
 * Puts three kinds of thing on a form: a lamp painted with GDI, and a track bar and a static text
 * that are child windows. Each enters itself in its window's lists when made and leaves them in
 * reverse order when destroyed, so the window must outlive it. Sizes are kept unscaled and put
 * through the window's current scale at each use, so a change of scale starts from the original
 * numbers and rounding does not add up. What can change in a child window, such as position or
 * caption, is read back from the control and not from the spec.
 */
#include "ui/win32/win32_controls.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "ui/errors.h"
#include "ui/shape_geometry.h"
#include "ui/win32/win32_text.h"

namespace ui::win32 {

namespace {

// Both callers run this before their first Attach, so when it throws, no half-made control is left
// in the window's lists.
HWND CreateChild(const Win32WindowPeer& window, const wchar_t* windowClass, const std::string& text,
                 DWORD style, const Bounds& bounds) {
  const RECT area = window.CurrentScale()(bounds);
  HWND control =
      CreateWindowExW(0, windowClass, Widen(text).c_str(), WS_CHILD | WS_VISIBLE | style, area.left,
                      area.top, area.right - area.left, area.bottom - area.top, window.Handle(),
                      nullptr, window.Instance(), nullptr);
  if (!control) throw EOutOfResources("the desktop refused a control window");
  // The control uses the font without owning it, so it must stay alive as long as the control uses
  // it.
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(window.Font()), FALSE);
  return control;
}

// Lays a control out again at its window's scale, in its window's font.
void Place(HWND control, const Win32WindowPeer& window, const Bounds& bounds) {
  const RECT area = window.CurrentScale()(bounds);
  // SWP_NOZORDER makes the null second argument count for nothing, which keeps the tab order, and
  // SWP_NOACTIVATE leaves the active window as it is.
  SetWindowPos(control, nullptr, area.left, area.top, area.right - area.left,
               area.bottom - area.top, SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(window.Font()), TRUE);
}

// Where a control's window lies on its form's client area.
RECT AreaOnForm(HWND control) {
  RECT area;
  GetWindowRect(control, &area);
  // GetWindowRect answers in screen coordinates; the null source window stands for the screen.
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&area), 2);
  return area;
}

}  // namespace

Win32ShapePeer::Win32ShapePeer(Win32WindowPeer& window, const ShapeSpec& spec)
    : window_(window), spec_(spec) {
  window_.Attach(*this);
  // The cast picks the overload for accessible elements; the call above enters the same object as
  // a shape.
  window_.Attach(static_cast<AccessibleElement&>(*this));
  window_.Repaint(Area());
}

Win32ShapePeer::~Win32ShapePeer() {
  window_.Detach(static_cast<AccessibleElement&>(*this));
  window_.Detach(*this);
  // Comes after the lamp has left the lists, so that its place is drawn without it. Area still
  // works, since members outlive the destructor's body.
  window_.Repaint(Area());
}

std::wstring Win32ShapePeer::AccessibleName() const { return Widen(spec_.name); }
std::wstring Win32ShapePeer::AccessibleDescription() const {
  return Widen(ColorName(spec_.brushColor));
}

void Win32ShapePeer::SetBrushColor(TColor color) {
  // The same colour again causes neither a repaint nor a notice to readers.
  if (color == spec_.brushColor) return;
  spec_.brushColor = color;
  window_.Repaint(Area());
  // The new colour must be stored by now: a reader that asks for the description is answered from
  // spec_.brushColor.
  window_.DescriptionChanged(*this);
}

// The pen is no part of the description, so readers are told nothing.
void Win32ShapePeer::SetPen(TColor color, int width) {
  spec_.penColor = color;
  spec_.penWidth = width;
  window_.Repaint(Area());
}

RECT Win32ShapePeer::Area() const { return window_.CurrentScale()(spec_.bounds); }

void Win32ShapePeer::Paint(HDC dc) const {
  const RECT area = Area();
  // A width of 0 or less means no outline. Any other is at least 1 pixel, so a thin line does not
  // vanish at a small scale.
  const int pen = spec_.penWidth > 0 ? std::max(1, window_.CurrentScale()(spec_.penWidth)) : 0;
  const Bounds box = FigureBox(spec_.kind, area.right - area.left, area.bottom - area.top, pen);
  // The figure's box is counted from the corner of the area, so the area's own corner is added.
  const int x = area.left + box.left, y = area.top + box.top, w = box.width, h = box.height;

  HPEN outline = pen > 0 ? CreatePen(PS_SOLID, pen, spec_.penColor)
                         : static_cast<HPEN>(GetStockObject(NULL_PEN));
  HBRUSH fill = CreateSolidBrush(spec_.brushColor);
  // The old pen and brush are kept so they can be put back below: GDI does not delete an object
  // still selected into a device context.
  HGDIOBJ oldPen = SelectObject(dc, outline);
  HGDIOBJ oldBrush = SelectObject(dc, fill);
  // A quarter of the shorter side: a 40 by 20 figure gets 5. RoundRect takes this as the full
  // width and height of the corner's ellipse, not its radius.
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
  // Only a pen made here is deleted; without an outline it is the system's stock pen.
  if (pen > 0) DeleteObject(outline);
}

Win32TrackBarPeer::Win32TrackBarPeer(Win32WindowPeer& window, const TrackBarSpec& spec,
                                     TrackBarListener& listener)
    : window_(window), spec_(spec), listener_(listener) {
  // TBS_AUTOTICKS is needed for the tick frequency set below, and TBS_FIXEDLENGTH for the thumb
  // length.
  control_ = CreateChild(window_, TRACKBAR_CLASSW, "",
                         WS_TABSTOP | TBS_HORZ | TBS_BOTTOM | TBS_AUTOTICKS | TBS_FIXEDLENGTH,
                         spec.bounds);
  // The range goes in before the position, which the control would otherwise limit to its default
  // range of 0 to 100. FALSE puts off the redraw.
  SendMessageW(control_, TBM_SETRANGEMIN, FALSE, spec.min);
  SendMessageW(control_, TBM_SETRANGEMAX, FALSE, spec.max);
  SendMessageW(control_, TBM_SETTICFREQ, static_cast<WPARAM>(spec.frequency), 0);
  SendMessageW(control_, TBM_SETLINESIZE, 0, spec.lineSize);
  SendMessageW(control_, TBM_SETPAGESIZE, 0, spec.pageSize);
  SendMessageW(control_, TBM_SETTHUMBLENGTH,
               static_cast<WPARAM>(window_.CurrentScale()(spec.thumbLength)), 0);
  SendMessageW(control_, TBM_SETPOS, TRUE, spec.position);
  window_.Attach(*this);
  window_.Attach(static_cast<ScaledControl&>(*this));
  window_.Attach(static_cast<AccessibleElement&>(*this));
}

Win32TrackBarPeer::~Win32TrackBarPeer() {
  // The window is destroyed last, so the lists never hold an element whose handle is dead.
  window_.Detach(static_cast<AccessibleElement&>(*this));
  window_.Detach(static_cast<ScaledControl&>(*this));
  window_.Detach(*this);
  DestroyWindow(control_);
}

std::wstring Win32TrackBarPeer::AccessibleName() const { return Widen(spec_.accessibleName); }
std::wstring Win32TrackBarPeer::AccessibleValue() const {
  // Asked of the control, because spec_.position keeps the starting value when the user or the
  // program moves the thumb.
  return std::to_wstring(SendMessageW(control_, TBM_GETPOS, 0, 0));
}
RECT Win32TrackBarPeer::AccessibleArea() const noexcept { return AreaOnForm(control_); }

void Win32TrackBarPeer::SetRange(int min, int max) {
  SendMessageW(control_, TBM_SETRANGEMIN, FALSE, min);
  // Only this second message redraws, so the control is not drawn with one new limit and one old.
  SendMessageW(control_, TBM_SETRANGEMAX, TRUE, max);
}

// Set by the program: the control sends no notification for it.
void Win32TrackBarPeer::SetPosition(int position) {
  SendMessageW(control_, TBM_SETPOS, TRUE, position);
}

void Win32TrackBarPeer::Scrolled() {
  // The position is asked for because WM_HSCROLL carries it only while the thumb is dragged or let
  // go, not for keys or clicks on the channel.
  listener_.UserMoved(static_cast<int>(SendMessageW(control_, TBM_GETPOS, 0, 0)));
}

void Win32TrackBarPeer::Rescale() {
  Place(control_, window_, spec_.bounds);
  // Resizing the window does not change a fixed thumb length, so it is sent again. Range and
  // position stay in the control.
  SendMessageW(control_, TBM_SETTHUMBLENGTH,
               static_cast<WPARAM>(window_.CurrentScale()(spec_.thumbLength)), 0);
}

Win32StaticTextPeer::Win32StaticTextPeer(Win32WindowPeer& window, const StaticTextSpec& spec)
    : window_(window), bounds_(spec.bounds) {
  // SS_NOPREFIX shows an ampersand in the caption as it is, not as an underline.
  control_ = CreateChild(window_, L"STATIC", spec.caption, SS_LEFT | SS_NOPREFIX, spec.bounds);
  window_.PlaceLabel(control_, Widen(spec.caption));
  window_.Attach(static_cast<ScaledControl&>(*this));
  window_.Attach(static_cast<AccessibleElement&>(*this));
}

Win32StaticTextPeer::~Win32StaticTextPeer() {
  window_.Detach(static_cast<AccessibleElement&>(*this));
  window_.Detach(static_cast<ScaledControl&>(*this));
  DestroyWindow(control_);
}

std::wstring Win32StaticTextPeer::AccessibleName() const {
  // Starts empty, so a failed call gives an empty name. At most 255 characters and the terminator
  // fit; a longer caption is cut.
  wchar_t text[256] = L"";
  GetWindowTextW(control_, text, 256);
  return text;
}
// Though a label has a window, it leaves AccessibleWindow at null, so it is reported as read-only
// and by its child id, like a lamp.
RECT Win32StaticTextPeer::AccessibleArea() const noexcept { return AreaOnForm(control_); }

void Win32StaticTextPeer::SetCaption(const std::string& caption) {
  SetWindowTextW(control_, Widen(caption).c_str());
}

void Win32StaticTextPeer::Rescale() { Place(control_, window_, bounds_); }

}  // namespace ui::win32
