// The process start on Windows: prepares the desktop, then runs the program.

#include <cstdio>
#include <exception>

#include "ui/platform.h"
#include "ui/win32/win32_desktop.h"

namespace ui {

// Windows matches a program's windows to its shortcuts by the executable;
// the id is for desktops that go by ids.
int RunProgram(int /*argc*/, char** /*argv*/, const std::string& /*applicationId*/,
               const std::function<void()>& mainRoutine) {
  try {
    win32::Win32Desktop desktop;
    return RunProgramOn(desktop, mainRoutine);
  } catch (const std::exception& error) {
    // The desktop itself failed: there may be no window to show it in.
    std::fprintf(stderr, "%s\n", error.what());
    MessageBoxA(nullptr, error.what(), nullptr, MB_OK | MB_ICONERROR);
    return 1;
  }
}

}  // namespace ui
