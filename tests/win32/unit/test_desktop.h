#pragma once

// The Windows desktop the tests share: a process registers its window
// classes once, so it has one desktop, as the program has.

#include "ui/win32/win32_desktop.h"

namespace win32_tests {

inline ui::win32::Win32Desktop& Desktop() {
  static ui::win32::Win32Desktop desktop;
  return desktop;
}

}  // namespace win32_tests
