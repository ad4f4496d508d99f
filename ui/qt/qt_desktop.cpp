#include "ui/qt/qt_desktop.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPalette>
#include <stdexcept>

#include "ui/qt/qt_accessibility.h"
#include "ui/qt/qt_convert.h"
#include "ui/qt/qt_timer.h"
#include "ui/qt/qt_window.h"

namespace ui::qt {

QtDesktop::QtDesktop(QApplication& application) : application_(application) {
  // The form decides when the program ends, not the toolkit.
  application_.setQuitOnLastWindowClosed(false);
  InstallAccessibility();
}

std::unique_ptr<WindowPeer> QtDesktop::OpenWindow(const WindowSpec& spec,
                                                  WindowListener& listener) {
  return std::make_unique<QtWindowPeer>(spec, listener);
}

std::unique_ptr<TimerPeer> QtDesktop::CreateTimer(TimerListener& listener) {
  return std::make_unique<QtTimerPeer>(listener);
}

TColor QtDesktop::SystemColor(int index) const {
  const auto role = SystemRole(kSystemColorFlag | static_cast<TColor>(index));
  if (!role) throw std::invalid_argument("no system colour " + std::to_string(index));
  return FromQColor(QApplication::palette().color(*role));
}

void QtDesktop::RunLoop() { QApplication::exec(); }

// Not quit(): that first asks every window to close, and a form refuses the
// toolkit's close (it decides for itself), which would cancel the quit.
void QtDesktop::QuitLoop() { QApplication::exit(0); }

void QtDesktop::ShowError(const std::string& message) {
  // Titled with the program's name, its file's, as on Windows: the
  // application name is the desktop's id for it.
  QMessageBox::critical(QApplication::activeWindow(),
                        QFileInfo(QCoreApplication::applicationFilePath()).baseName(),
                        QString::fromStdString(message));
}

}  // namespace ui::qt
