// Which of the toolkit's platforms the program asks for, by session.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "ui/qt/qt_startup.h"

namespace {

// The variables set in a session and the platform expected for it; nullopt means that the program
// asks for none.
struct SessionCase {
  std::map<std::string, std::string> environment;
  std::optional<std::string> platform;
};

TEST(QtStartup, AsksForXFirstAndKeepsTheUsersChoice) {
  const SessionCase cases[] = {
      {{{"DISPLAY", ":0"}}, "xcb"},
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, "wayland"},
      {{{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}}, "xcb;wayland"},
      {{{"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "wayland"}}, std::nullopt},
      {{{"QT_QPA_PLATFORM", "offscreen"}}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const SessionCase& c : cases) {
    // The lookup reads the case's map and not the real environment, so the machine running the
    // test has no influence. An unset variable reads as an empty string, as in the case with no
    // variables, which expects no request.
    const auto platform = ui::qt::ChoosePlatform([&c](const char* name) {
      const auto found = c.environment.find(name);
      return found == c.environment.end() ? std::string() : found->second;
    });
    std::string session;
    for (const auto& [name, value] : c.environment) session += name + "=" + value + " ";
    EXPECT_EQ(platform, c.platform) << "in the session " << session;
  }
}

}  // namespace
