#include "ui/qt/qt_startup.h"

#include <array>
#include <string_view>

namespace ui::qt {

std::optional<std::string> ChoosePlatform(const std::function<std::string(const char*)>& variable) {
  if (!variable("QT_QPA_PLATFORM").empty()) return std::nullopt;
  const bool x11 = !variable("DISPLAY").empty();
  const bool wayland = !variable("WAYLAND_DISPLAY").empty();
  if (x11 && wayland) return "xcb;wayland";  // XWayland first, native if it fails
  if (x11) return "xcb";
  if (wayland) return "wayland";
  return std::nullopt;
}

namespace {

bool IsPlatformNote(const StartupNote& note) { return note.category.rfind("qt.qpa", 0) == 0; }

// What the X11 and Wayland platforms say when their server is not there.
bool SaysNoDisplay(const StartupNote& note) {
  constexpr std::array<std::string_view, 2> kUnreachable{"could not connect to display",
                                                         "Failed to create wl_display"};
  for (std::string_view phrase : kUnreachable) {
    if (note.text.find(phrase) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

std::string DescribeStartupFailure(const std::vector<StartupNote>& notes,
                                   const std::string& fatal) {
  std::string reason;
  bool onlyUnreachable = true;
  for (const StartupNote& note : notes) {
    if (!IsPlatformNote(note)) continue;
    // The loader's follow-up adds nothing to the reason before it.
    if (!reason.empty() && note.text.find("even though it was found") != std::string::npos) {
      continue;
    }
    onlyUnreachable = onlyUnreachable && SaysNoDisplay(note);
    reason += (reason.empty() ? "" : "; ") + note.text;
  }
  // No display only when every platform tried found its server missing; a
  // plugin missing beside a server that did not answer is said as it is.
  if (!reason.empty() && onlyUnreachable) return std::string(kNoDisplayMessage) + "\n";
  const std::string toolkit = fatal.substr(0, fatal.find('\n'));
  if (reason.empty()) return "cannot open the window: " + toolkit + "\n";
  return "cannot open the window: " + reason + "\n" + toolkit + "\n";
}

}  // namespace ui::qt
