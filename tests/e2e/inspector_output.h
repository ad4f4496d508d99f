#pragma once

// What the Wine tests' reader of the window (tests/win32/inspect.cpp) says:
// lines that start with a head word, then `key=value` words, values
// perhaps quoted.

#include <map>
#include <optional>
#include <string>

#include "tests/e2e/x_display.h"

namespace e2e {

using Fields = std::map<std::string, std::string>;

// The words of the first line that starts with `head`; none where no line
// does.
Fields FieldsOf(const std::string& output, const std::string& head);

// The whole value of `key` as a number; nothing where it is missing or not one.
std::optional<long long> LongNumber(const Fields& fields, const std::string& key);
// The same as an int, -1 where it is missing or not one.
int Number(const Fields& fields, const std::string& key);

// The window as `inspect.exe window` finds it, in the desktop's pixels.
struct Place {
  Rect window, client;
  bool maximised = false, minimised = false;
  Point caption, minimiseBox, closeBox;
  Rgb face;  // the system's colour for it
  bool menuOpen = false;
};
Place ReadPlace(const std::string& output);

}  // namespace e2e
