/*
 * Turns UTF-8 into UTF-16 with two calls of one system function: the first measures, the second
 * fills.
 */
#include "ui/win32/win32_text.h"

#include <windows.h>

namespace ui::win32 {

std::wstring Widen(const std::string& text) {
  // The system call fails on a zero size.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

}  // namespace ui::win32
