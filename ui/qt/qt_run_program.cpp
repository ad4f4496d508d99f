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

  qt::QtDesktop desktop(application);
  return RunProgramOn(desktop, mainRoutine);
}

}  // namespace ui
