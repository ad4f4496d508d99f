// The real program started where it cannot open its window: one or two
// lines that say why, and exit status 1.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "tests/e2e/child_process.h"

namespace {

std::string program;

struct StartupCase {
  const char* name;
  std::map<std::string, std::string> environment;  // empty value: unset
  std::string expected;                            // the whole output, or its start
  bool whole;
};
void PrintTo(const StartupCase& c, std::ostream* os) { *os << c.name; }

class StartupFailure : public ::testing::TestWithParam<StartupCase> {};

TEST_P(StartupFailure, SaysWhyAndExitsWithOne) {
  const StartupCase& c = GetParam();
  ASSERT_FALSE(program.empty()) << "give the program to start after the test's options";
  e2e::ChildProcess child({program}, c.environment);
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
                    false}),
    [](const ::testing::TestParamInfo<StartupCase>& info) { return std::string(info.param.name); });

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc > 1) program = argv[1];
  return RUN_ALL_TESTS();
}
