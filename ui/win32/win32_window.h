#pragma once

#include <windows.h>

#include "ui/desktop.h"

namespace ui::win32 {

// Registers the window classes of forms and shapes; once per process.
void RegisterWindowClasses(HINSTANCE instance);

// A form's top-level window. A close request goes to the form, which decides;
// the window never destroys itself.
class Win32WindowPeer : public WindowPeer {
 public:
  Win32WindowPeer(HINSTANCE instance, const WindowSpec& spec, WindowListener& listener);
  ~Win32WindowPeer() override;
  Win32WindowPeer(const Win32WindowPeer&) = delete;
  Win32WindowPeer& operator=(const Win32WindowPeer&) = delete;

  std::unique_ptr<ShapePeer> AddShape(const ShapeSpec& spec) override;
  std::unique_ptr<TrackBarPeer> AddTrackBar(const TrackBarSpec& spec,
                                            TrackBarListener& listener) override;
  std::unique_ptr<StaticTextPeer> AddStaticText(const StaticTextSpec& spec) override;
  void SetCaption(const std::string& caption) override;
  void Show() override;

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Gives the keyboard focus back to the control that had it (at first the
  // first one in tab order), unless a control of the window already has it.
  void RestoreFocus(HWND window);

  HINSTANCE instance_;
  WindowListener& listener_;
  HWND window_ = nullptr;
  HBRUSH background_ = nullptr;
  TColor textColor_ = 0;
  HFONT font_ = nullptr;
  HWND focus_ = nullptr;  // the control to focus when the window is activated
};

}  // namespace ui::win32
