// The process start on Qt: opens the display, then runs the program.

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ui/platform.h"
#include "ui/qt/qt_desktop.h"

namespace ui {

namespace {

bool starting = true;

// While the toolkit starts, a display that cannot be reached is reported in
// one line and ends the process, instead of the toolkit's abort.
void StartupMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (starting && type == QtFatalMsg) {
    std::fputs("cannot open the window: no X11 or Wayland display could be reached\n", stderr);
    std::_Exit(1);
  }
  if (starting && context.category && std::strncmp(context.category, "qt.qpa", 6) == 0) return;
  std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

int RunProgram(int argc, char** argv, const std::function<void()>& mainRoutine) {
  qInstallMessageHandler(StartupMessages);
  QApplication application(argc, argv);
  starting = false;
  qInstallMessageHandler(nullptr);
  qt::QtDesktop desktop(application);
  return RunProgramOn(desktop, mainRoutine);
}

}  // namespace ui
