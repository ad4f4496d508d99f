#include "ui/qt/qt_wayland_loss.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <mutex>

namespace ui::qt {

namespace {

QtMessageHandler printedBefore = nullptr;
std::mutex sayingMutex;
bool saidTheConnectionBroke = false;

// Every message the toolkit gives about the lost connection starts so.
bool IsAboutTheBrokenConnection(const QString& message) {
  return message.startsWith(QLatin1String("The Wayland connection"));
}

// The lock is held while the line is printed: a second thread that heard
// of the same loss waits here, so it cannot end the process before the line
// is out, and then leaves its own out.
void Print(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (printedBefore) {
    printedBefore(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(message));
  }
}

void PrintTheLossOnce(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (!IsAboutTheBrokenConnection(message)) {
    Print(type, context, message);
    return;
  }
  const std::lock_guard lock(sayingMutex);
  if (saidTheConnectionBroke) return;
  saidTheConnectionBroke = true;
  Print(type, context, message);
}

}  // namespace

void SayOnceThatTheWaylandConnectionBroke() {
  const std::lock_guard lock(sayingMutex);
  if (printedBefore) return;
  printedBefore = qInstallMessageHandler(PrintTheLossOnce);
}

}  // namespace ui::qt
