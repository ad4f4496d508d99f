#include <QApplication>
#include <QEvent>

#include "bench/bench_desktop.h"
#include "ui/qt/qt_desktop.h"

namespace bench {

namespace {

class QtBenchDesktop : public BenchDesktop, public QObject {
 public:
  QtBenchDesktop(int& argc, char** argv) : application_(argc, argv), desktop_(application_) {
    application_.installEventFilter(this);
  }
  ui::Desktop& Desktop() override { return desktop_; }
  long LampPaints() const override { return paints_; }
  std::string Name() const override {
    const QString platform = QApplication::platformName();
    return platform == "xcb" ? "x11" : platform.toStdString();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->objectName().startsWith("Shape")) ++paints_;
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
