#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "bench/bench_desktop.h"
#include "ui/qt/qt_desktop.h"

namespace bench {

namespace {

class QtBenchDesktop : public BenchDesktop, public QObject {
 public:
  QtBenchDesktop(int& argc, char** argv) : application_(argc, argv), desktop_(application_) {}
  ui::Desktop& Desktop() override { return desktop_; }
  // On the lamps alone: a filter on the whole application would see every
  // event, and add its cost to the program's.
  void Opened() override {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->objectName().startsWith("Shape")) widget->installEventFilter(this);
      }
    }
  }
  long LampPaints() const override { return paints_; }
  std::string Name() const override {
    const QString platform = QApplication::platformName();
    return platform == "xcb" ? "x11" : platform.toStdString();
  }

  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints_;
    return false;
  }

 private:
  QApplication application_;
  ui::qt::QtDesktop desktop_;
  long paints_ = 0;
};

}  // namespace

std::unique_ptr<BenchDesktop> OpenBenchDesktop(int& argc, char** argv) {
  return std::make_unique<QtBenchDesktop>(argc, argv);
}

}  // namespace bench
