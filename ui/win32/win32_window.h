#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <vector>

#include "ui/change_pacer.h"
#include "ui/desktop.h"
#include "ui/win32/win32_accessible.h"
#include "ui/win32/win32_desktop.h"
#include "ui/win32/win32_repaint_throttle.h"
#include "ui/win32/win32_scale.h"

namespace ui::win32 {

class Win32ShapePeer;
class Win32TrackBarPeer;

// A control with a window of its own, laid out again when the screen
// density changes.
class ScaledControl {
 public:
  virtual void Rescale() = 0;

 protected:
  ~ScaledControl() = default;
};

// Registers the window class of forms; once per process.
void RegisterWindowClasses(HINSTANCE instance);

// A form's top-level window. A close request goes to the form, which decides;
// the window never destroys itself. The stored layout is scaled to the
// screen's density, and again when the window moves to a screen of another.
// Shapes have no window of their own: the form paints them, all in one paint,
// so that the changes of one tick reach the screen together.
class Win32WindowPeer : public WindowPeer {
 public:
  Win32WindowPeer(HINSTANCE instance, Win32Desktop& desktop, const WindowSpec& spec,
                  WindowListener& listener);
  ~Win32WindowPeer() override;
  Win32WindowPeer(const Win32WindowPeer&) = delete;
  Win32WindowPeer& operator=(const Win32WindowPeer&) = delete;

  std::unique_ptr<ShapePeer> AddShape(const ShapeSpec& spec) override;
  std::unique_ptr<TrackBarPeer> AddTrackBar(const TrackBarSpec& spec,
                                            TrackBarListener& listener) override;
  std::unique_ptr<StaticTextPeer> AddStaticText(const StaticTextSpec& spec) override;
  void SetCaption(const std::string& caption) override;
  void Show() override;

  // For the controls on the window.
  HWND Handle() const { return window_; }
  HINSTANCE Instance() const { return instance_; }
  const Scale& CurrentScale() const { return scale_; }
  HFONT Font() const { return font_; }
  void Attach(Win32ShapePeer& shape);
  void Detach(Win32ShapePeer& shape);
  void Attach(Win32TrackBarPeer& trackBar);
  void Detach(Win32TrackBarPeer& trackBar);
  void Attach(ScaledControl& control);
  void Detach(ScaledControl& control);
  void Attach(AccessibleElement& element);
  void Detach(AccessibleElement& element);
  // Puts a label's window just before the control it names, where the
  // system's own objects look for a control's name.
  void PlaceLabel(HWND label, const std::wstring& text);
  void Repaint(const RECT& area) { throttle_->Request(area); }
  // An element's description changed: assistive technology is told, paced
  // as ChangePacer says (screen readers keep what they read until told).
  void DescriptionChanged(AccessibleElement& element);

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Paint();
  void ReleaseBuffer();
  HBRUSH Background() const;
  void AnnounceDescription(AccessibleElement& element);
  // Lays the window out for `dpi`: in `suggested` when the system gave a
  // place, else at the stored place scaled to that density. Maximised or
  // minimised, it stays so, and is restored to the new size.
  void Rescale(int dpi, const RECT* suggested);
  SIZE ClientSize() const;  // the layout's, at the current density
  // Sizes the window so that its client area is ClientSize().
  void FitClient();
  // Gives the keyboard focus back to the control that had it (at first the
  // first one in tab order), unless a control of the window already has it.
  void RestoreFocus(HWND window);

  HINSTANCE instance_;
  Win32Desktop& desktop_;
  WindowListener& listener_;
  WindowSpec spec_;  // as stored, unscaled
  DWORD style_;
  Scale scale_;
  HWND window_ = nullptr;
  HBRUSH background_ = nullptr;  // of a face that is no system colour
  HFONT font_ = nullptr;
  HWND focus_ = nullptr;  // the control to focus when the window is activated
  HDC buffer_ = nullptr;  // the client area off screen, for painting
  HBITMAP bufferBitmap_ = nullptr;
  SIZE bufferSize_{};  // the client area's size when the buffer was made
  HGDIOBJ bufferOld_ = nullptr;
  std::unique_ptr<RepaintThrottle> throttle_;
  std::vector<Win32ShapePeer*> shapes_;
  std::vector<Win32TrackBarPeer*> trackBars_;
  std::vector<ScaledControl*> controls_;
  std::vector<AccessibleElement*> accessible_;  // in the order they were made
  // Of the elements whose description changed; a change put off is told by
  // a window timer whose id is the element's address.
  std::map<const AccessibleElement*, ChangePacer> pacers_;
  FormAccessible* accessibleObject_ = nullptr;  // made when first asked for
  bool fitOnRestore_ = false;                   // the density changed while maximised or minimised
};

}  // namespace ui::win32
