#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/desktop.h"

namespace ui {

class TApplication;

// The component layer started on a desktop: the global Application exists
// for the lifetime of this object, and goes (with its forms) when it ends.
class PlatformScope {
 public:
  explicit PlatformScope(Desktop& desktop);
  ~PlatformScope();
  PlatformScope(const PlatformScope&) = delete;
  PlatformScope& operator=(const PlatformScope&) = delete;

 private:
  std::unique_ptr<TApplication> application_;
};

// Starts the layer on a desktop, runs the program's main routine and shuts
// the layer down. Returns the process exit code: 0 when the routine ends
// normally; 1, after telling the user why, when it fails (for example a
// stored window description that cannot be read).
int RunProgramOn(Desktop& desktop, const std::function<void()>& mainRoutine);

// Opens the desktop this build is made for and runs the routine on it.
// `applicationId` is the reverse-DNS id the desktop knows the program by:
// its desktop entry's name, which its windows carry so that the desktop
// matches them to it. Defined by each desktop back end.
int RunProgram(int argc, char** argv, const std::string& applicationId,
               const std::function<void()>& mainRoutine);

}  // namespace ui
