// The process start on Qt: opens the display, then runs the program.

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ui/platform.h"
#include "ui/qt/qt_desktop.h"
#include "ui/qt/qt_startup.h"
#include "ui/qt/qt_wayland_loss.h"
#include "ui/qt/qt_x11_loss.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace ui {

namespace {

std::vector<qt::StartupNote> startupNotes;

// While the toolkit starts, its messages are held back: if it gives up,
// they say why, in place of its abort; if it starts, they are printed.
void HoldStartupMessages(QtMsgType type, const QMessageLogContext& context,
                         const QString& message) {
  if (type == QtFatalMsg) {
    std::fputs(qt::DescribeStartupFailure(startupNotes, message.toStdString()).c_str(), stderr);
    std::_Exit(1);
  }
  startupNotes.push_back({context.category ? context.category : "", message.toStdString(),
                          qFormatLogMessage(type, context, message).toStdString()});
}

}  // namespace

int RunProgram(int argc, char** argv, const std::string& applicationId,
               const std::function<void()>& mainRoutine) {
  const auto platform = qt::ChoosePlatform([](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value ? value : "");
  });
  if (platform) qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(*platform));

  // The desktop knows the program by its entry's name: Wayland by the
  // window's app id (the desktop file name), X11 by its class (the
  // application name; the entry's StartupWMClass says the same).
  const QString id = QString::fromStdString(applicationId);
  QGuiApplication::setDesktopFileName(id);
  QCoreApplication::setApplicationName(id);
  qInstallMessageHandler(HoldStartupMessages);
  QApplication application(argc, argv);
  qInstallMessageHandler(nullptr);
  const QString platformName = QGuiApplication::platformName();
  if (platformName == QLatin1String("xcb")) qt::EndInOneLineWhenTheXServerGoes();
  if (platformName.startsWith(QLatin1String("wayland"))) qt::SayOnceThatTheWaylandConnectionBroke();
  for (const qt::StartupNote& note : startupNotes) std::fprintf(stderr, "%s\n", note.line.c_str());

  int code = 0;
  {
    qt::QtDesktop desktop(application);
    code = RunProgramOn(desktop, mainRoutine);
  }
  if (platformName.startsWith(QLatin1String("wayland"))) {
    // Debian 12's Qt Wayland client now and then deadlocks tearing down its
    // connection at exit: the display's destructor waits for its event
    // thread, which waits in the Wayland library for a read that never
    // comes (seen once in 14 runs side by side). Nothing of the program's
    // is left to do, and the compositor frees what a client held when its
    // connection closes, so the process ends here, its output flushed and,
    // in the sanitizer build, its leaks looked for first.
    std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
    std::_Exit(code);
  }
  return code;
}

}  // namespace ui
