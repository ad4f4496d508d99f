#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// A program started by the test. Its output (standard output and error) is
// kept in a file, never in the test's own output, so that nothing it leaves
// running holds the caller's pipe open.
class ChildProcess {
 public:
  // `environment` sets variables for the program; an empty value removes one.
  explicit ChildProcess(const std::vector<std::string>& command,
                        const std::map<std::string, std::string>& environment = {});
  ~ChildProcess();  // ends the program if it still runs: SIGTERM, then SIGKILL
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The exit code, or nothing if it has not ended in time (or was killed by a signal: -signal).
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
  bool Running();
  pid_t Pid() const { return pid_; }
  std::string Output() const;

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string outputPath_;
};

}  // namespace e2e
