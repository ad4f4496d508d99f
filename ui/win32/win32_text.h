#pragma once

#include <string>

namespace ui::win32 {

// The desktop's wide-character text from our UTF-8 strings.
std::wstring Widen(const std::string& text);

}  // namespace ui::win32
