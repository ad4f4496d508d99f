// The real program started where it cannot open its window: one or two
// lines that say why, and exit status 1.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QLibraryInfo>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "tests/e2e/child_process.h"

namespace {

std::string program;

struct StartupCase {
  const char* name;
  std::map<std::string, std::string> environment;  // empty value: unset
  std::string expected;                            // the whole output, or its start
  bool whole;
  bool x11PluginAlone = false;  // as where the Wayland plugin is not installed
};

// A copy of the program that finds the toolkit's X11 platform plugin and no
// other: the toolkit reads its plugin folder from a qt.conf beside the
// program. Removed with the object.
class ProgramWithX11PluginAlone {
 public:
  ProgramWithX11PluginAlone()
      : folder_(std::filesystem::temp_directory_path() / ("startup-" + std::to_string(getpid()))) {
    std::filesystem::remove_all(folder_);  // left by a run that was killed
    std::filesystem::create_directories(folder_ / "plugins" / "platforms");
    const std::filesystem::path plugins =
        QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString();
    std::filesystem::create_symlink(plugins / "platforms" / "libqxcb.so",
                                    folder_ / "plugins" / "platforms" / "libqxcb.so");
    std::filesystem::copy_file(program, Path());
    std::ofstream(folder_ / "qt.conf")
        << "[Paths]\nPlugins = " << (folder_ / "plugins").string() << "\n";
  }
  ~ProgramWithX11PluginAlone() { std::filesystem::remove_all(folder_); }
  ProgramWithX11PluginAlone(const ProgramWithX11PluginAlone&) = delete;
  ProgramWithX11PluginAlone& operator=(const ProgramWithX11PluginAlone&) = delete;

  std::string Path() const { return (folder_ / "beat").string(); }

 private:
  std::filesystem::path folder_;
};

void PrintTo(const StartupCase& c, std::ostream* os) { *os << c.name; }

class StartupFailure : public ::testing::TestWithParam<StartupCase> {};

TEST_P(StartupFailure, SaysWhyAndExitsWithOne) {
  const StartupCase& c = GetParam();
  ASSERT_FALSE(program.empty()) << "give the program to start after the test's options";
  std::optional<ProgramWithX11PluginAlone> copy;
  if (c.x11PluginAlone) copy.emplace();
  e2e::ChildProcess child({copy ? copy->Path() : program}, c.environment);
  const auto status = child.WaitForExit(std::chrono::seconds(20));
  ASSERT_TRUE(status.has_value()) << "the program did not end";
  EXPECT_EQ(*status, 1);
  const std::string output = child.Output();
  if (c.whole) {
    EXPECT_EQ(output, c.expected);
  } else {
    EXPECT_EQ(output.rfind(c.expected, 0), 0U) << output;
    EXPECT_LE(std::count(output.begin(), output.end(), '\n'), 2) << output;
  }
}

const std::string kNoDisplay =
    "cannot open the window: no X11 or Wayland display could be reached\n";

INSTANTIATE_TEST_SUITE_P(
    Program, StartupFailure,
    ::testing::Values(
        StartupCase{"NoDisplayAtAll",
                    {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}},
                    kNoDisplay,
                    true},
        StartupCase{"AnXServerThatIsNotThere",
                    {{"DISPLAY", ":917"}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}},
                    kNoDisplay,
                    true},
        StartupCase{"APlatformThatCannotBeLoaded",
                    {{"DISPLAY", ":917"}, {"QT_QPA_PLATFORM", "nosuch"}},
                    "cannot open the window: Could not find the Qt platform plugin \"nosuch\"",
                    false},
        // X11 first, then Wayland (a socket named by its path needs no
        // runtime folder): neither is there.
        StartupCase{"AnXServerAndAWaylandCompositorThatAreNotThere",
                    {{"DISPLAY", ":917"},
                     {"WAYLAND_DISPLAY", "/nonexistent/wayland-0"},
                     {"QT_QPA_PLATFORM", ""}},
                    kNoDisplay,
                    true},
        // X11 first, then Wayland, which is not installed: that is what failed.
        StartupCase{"AnXServerThatIsNotThereAndNoWaylandPlugin",
                    // The plugin folder from the copy's qt.conf alone, not the caller's.
                    {{"DISPLAY", ":917"},
                     {"WAYLAND_DISPLAY", "wayland-0"},
                     {"QT_QPA_PLATFORM", ""},
                     {"QT_PLUGIN_PATH", ""},
                     {"QT_QPA_PLATFORM_PLUGIN_PATH", ""}},
                    "cannot open the window: could not connect to display :917; Could not find "
                    "the Qt platform plugin \"wayland\"",
                    false,
                    true}),
    [](const ::testing::TestParamInfo<StartupCase>& info) { return std::string(info.param.name); });

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc > 1) program = argv[1];
  return RUN_ALL_TESTS();
}
