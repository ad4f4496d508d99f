#pragma once

#include <windows.h>

#include "ui/desktop.h"

namespace ui::win32 {

// Lengths of the stored layout, made for `design` pixels per inch, on a
// screen of `dpi`.
struct Scale {
  int dpi = 96;
  int design = 96;

  int operator()(int length) const { return MulDiv(length, dpi, design); }
  RECT operator()(const Bounds& bounds) const {
    const int left = (*this)(bounds.left);
    const int top = (*this)(bounds.top);
    return {left, top, left + (*this)(bounds.width), top + (*this)(bounds.height)};
  }
};

// The screen density a window is shown at (the system's where Windows cannot
// say per window, before Windows 10 1607).
int DpiOf(HWND window);

// The outer size of a window of `style` whose client area is `client`.
SIZE FrameSize(SIZE client, DWORD style, int dpi);

}  // namespace ui::win32
