#pragma once

#include <windows.h>

#include "ui/desktop.h"

namespace ui::win32 {

inline constexpr const wchar_t* kShapeClass = L"BeatShape";
LRESULT CALLBACK ShapeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// A lamp: a child window painted with GDI.
class Win32ShapePeer : public ShapePeer {
 public:
  Win32ShapePeer(HINSTANCE instance, HWND parent, const ShapeSpec& spec, HBRUSH background);
  ~Win32ShapePeer() override;
  void SetBrushColor(TColor color) override;
  void SetPen(TColor color, int width) override;
  void Paint(HDC dc) const;

 private:
  ShapeSpec spec_;
  HBRUSH background_;  // the form's, not owned
  HWND window_ = nullptr;
};

// The common-controls track bar. Its WM_HSCROLL reaches the form, which
// passes it here through UserMoved.
class Win32TrackBarPeer : public TrackBarPeer {
 public:
  Win32TrackBarPeer(HINSTANCE instance, HWND parent, const TrackBarSpec& spec,
                    TrackBarListener& listener, HFONT font);
  ~Win32TrackBarPeer() override;
  void SetRange(int min, int max) override;
  void SetPosition(int position) override;
  void Focus() override { SetFocus(window_); }
  void Scrolled();

 private:
  TrackBarListener& listener_;
  HWND window_ = nullptr;
};

class Win32StaticTextPeer : public StaticTextPeer {
 public:
  Win32StaticTextPeer(HINSTANCE instance, HWND parent, const StaticTextSpec& spec, HFONT font);
  ~Win32StaticTextPeer() override;
  void SetCaption(const std::string& caption) override;

 private:
  HWND window_ = nullptr;
};

}  // namespace ui::win32
