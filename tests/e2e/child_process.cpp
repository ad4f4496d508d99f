/*
 * Runs a program with its output going to a temporary file, and signals it to end if it still runs
 * when the object is destroyed. Running is the one place that collects the exit status;
 * WaitForExit and the destructor go through it and share the result in `status_`. Output reads the
 * file, so it also works while the program runs, but the destructor removes it.
 */
#include "tests/e2e/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace e2e {

namespace {

// Inherited variables named in `changes` are dropped first and non-empty ones added back, so a
// name never appears with both its old and new value.
std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& changes) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry; ++entry) {
    const std::string variable(*entry);
    if (!changes.contains(variable.substr(0, variable.find('=')))) result.push_back(variable);
  }
  for (const auto& [name, value] : changes) {
    if (!value.empty()) result.push_back(name + "=" + value);
  }
  return result;
}

// The pointers lead into the strings of `words`, which must outlive them unchanged; hence
// `variables` is a named local in the constructor. The closing null marks the end of the array for
// posix_spawnp.
std::vector<char*> Pointers(const std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (const auto& word : words) pointers.push_back(const_cast<char*>(word.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& command,
                           const std::map<std::string, std::string>& environment) {
  char path[] = "/tmp/e2e-output-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) throw std::runtime_error("cannot create a file for the program's output");
  outputPath_ = path;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fd, STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  const std::vector<std::string> variables = EnvironmentWith(environment);
  std::vector<char*> argv = Pointers(command);
  std::vector<char*> envp = Pointers(variables);
  const int error = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fd);
  if (error != 0) {
    throw std::runtime_error("cannot start " + command.front() + ": " + std::strerror(error));
  }
}

ChildProcess::~ChildProcess() {
  if (Running()) {
    kill(pid_, SIGTERM);
    if (!WaitForExit(std::chrono::seconds(3))) {
      kill(pid_, SIGKILL);
      WaitForExit(std::chrono::seconds(5));
    }
  }
  unlink(outputPath_.c_str());
}

bool ChildProcess::Running() {
  // Once the child is collected, another waitpid would return -1 and read as still running, so the
  // stored status must answer first.
  if (status_) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    // Exit code 3 is stored as 3, an end by SIGKILL as -9.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return false;
  }
  return true;
}

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (Running() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return status_;
}

std::string ChildProcess::Output() const {
  std::ifstream file(outputPath_);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace e2e
