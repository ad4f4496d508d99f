#pragma once

// How the program meets the desktop session it was started in: which of
// the toolkit's platforms to ask for, and what to tell the user when none
// could be opened.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ui::qt {

// The platform to ask the toolkit for, from the session's environment
// (`variable` answers one variable, empty when unset); nothing to leave
// the choice to the toolkit. A platform the user chose is always kept. An
// X server (XWayland too) comes first, because only there can a window be
// placed where its description says; Wayland alone runs natively.
std::optional<std::string> ChoosePlatform(const std::function<std::string(const char*)>& variable);

// A message of the toolkit's while it starts.
struct StartupNote {
  std::string category;
  std::string text;
  std::string line;  // as the toolkit would print it
};

inline constexpr const char* kNoDisplayMessage =
    "cannot open the window: no X11 or Wayland display could be reached";

// What to tell the user, in a line or two, when the toolkit gave up
// starting with `fatal` after `notes`: that no display could be reached when
// every platform tried said so, or else what each platform said.
std::string DescribeStartupFailure(const std::vector<StartupNote>& notes, const std::string& fatal);

}  // namespace ui::qt
