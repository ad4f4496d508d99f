#pragma once

#include <stdexcept>
#include <string>

namespace ui {

// Errors the component layer raises. Each carries the text shown to the user.
class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The desktop has no resource left to give, for example no free timer.
class EOutOfResources : public Exception {
 public:
  using Exception::Exception;
};

inline constexpr const char* kNoTimersMessage = "Not enough timers available";

// A stored window description that cannot be read; the message names the
// origin, line and column.
class EFormReadError : public Exception {
 public:
  EFormReadError(const std::string& origin, int line, int column, const std::string& what)
      : Exception(origin + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + what),
        line_(line),
        column_(column) {}
  int Line() const { return line_; }
  int Column() const { return column_; }

 private:
  int line_;
  int column_;
};

// The desktop could not be reached at all (no display to open).
class EDesktopUnavailable : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace ui
