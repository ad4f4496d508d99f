#include "tests/e2e/program_output.h"

#include <regex>
#include <sstream>

namespace e2e {

std::vector<std::string> UnexpectedLines(const std::string& output) {
  static const std::regex harmless[] = {
      // Qt, where the session has no runtime folder (a bare X server, a
      // package's root): it makes its own.
      std::regex(R"(QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-[^']+')"),
      // What the tests' own instruments report: when the program armed a
      // timer, what a probe did.
      std::regex(R"(beat-test: .*)"),
      std::regex(R"(\s*)"),
  };
  std::vector<std::string> unexpected;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // a Windows program's line end
    bool known = false;
    for (const std::regex& notice : harmless) known = known || std::regex_match(line, notice);
    if (!known) unexpected.push_back(line);
  }
  return unexpected;
}

}  // namespace e2e
