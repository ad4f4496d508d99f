#pragma once

#include <windows.h>

#include "ui/desktop.h"
#include "ui/win32/win32_window.h"

namespace ui::win32 {

// A lamp: a figure the form paints on its own face, with no window of its
// own.
class Win32ShapePeer : public ShapePeer, private AccessibleElement {
 public:
  Win32ShapePeer(Win32WindowPeer& window, const ShapeSpec& spec);
  ~Win32ShapePeer() override;
  Win32ShapePeer(const Win32ShapePeer&) = delete;
  Win32ShapePeer& operator=(const Win32ShapePeer&) = delete;

  void SetBrushColor(TColor color) override;
  void SetPen(TColor color, int width) override;
  // Where it lies on the form's client area, at the form's scale.
  RECT Area() const;
  void Paint(HDC dc) const;

 private:
  // A graphic named as the form names it, described by its colour.
  LONG AccessibleRole() const noexcept override { return ROLE_SYSTEM_GRAPHIC; }
  std::wstring AccessibleName() const override;
  std::wstring AccessibleDescription() const override;
  RECT AccessibleArea() const noexcept override { return Area(); }

  Win32WindowPeer& window_;
  ShapeSpec spec_;  // unscaled
};

// The common-controls track bar. Its WM_HSCROLL reaches the form, which
// passes it here through UserMoved.
class Win32TrackBarPeer : public TrackBarPeer, private ScaledControl, private AccessibleElement {
 public:
  Win32TrackBarPeer(Win32WindowPeer& window, const TrackBarSpec& spec, TrackBarListener& listener);
  ~Win32TrackBarPeer() override;
  Win32TrackBarPeer(const Win32TrackBarPeer&) = delete;
  Win32TrackBarPeer& operator=(const Win32TrackBarPeer&) = delete;

  void SetRange(int min, int max) override;
  void SetPosition(int position) override;
  void Focus() override { SetFocus(control_); }
  HWND Window() const { return control_; }
  void Scrolled();

 private:
  void Rescale() override;
  LONG AccessibleRole() const noexcept override { return ROLE_SYSTEM_SLIDER; }
  std::wstring AccessibleName() const override;
  std::wstring AccessibleValue() const override;
  RECT AccessibleArea() const noexcept override;
  HWND AccessibleWindow() const noexcept override { return control_; }

  Win32WindowPeer& window_;
  TrackBarSpec spec_;  // unscaled
  TrackBarListener& listener_;
  HWND control_ = nullptr;
};

class Win32StaticTextPeer : public StaticTextPeer,
                            private ScaledControl,
                            private AccessibleElement {
 public:
  Win32StaticTextPeer(Win32WindowPeer& window, const StaticTextSpec& spec);
  ~Win32StaticTextPeer() override;
  Win32StaticTextPeer(const Win32StaticTextPeer&) = delete;
  Win32StaticTextPeer& operator=(const Win32StaticTextPeer&) = delete;

  void SetCaption(const std::string& caption) override;

 private:
  void Rescale() override;
  LONG AccessibleRole() const noexcept override { return ROLE_SYSTEM_STATICTEXT; }
  std::wstring AccessibleName() const override;
  RECT AccessibleArea() const noexcept override;

  Win32WindowPeer& window_;
  Bounds bounds_;  // unscaled
  HWND control_ = nullptr;
};

}  // namespace ui::win32
