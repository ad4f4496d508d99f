// The floor on plain Qt Widgets: the same window as the program's (its two
// lamps, the slider and its label, the same places and colours), ticked by
// a kernel timer watched by the event loop, each tick repainting the lamps
// at once unless they painted less than a frame ago, else when that frame
// ends, always in their last state. What the toolkit's own paint path costs
// is here, and none of the program's layers.

#include <sys/timerfd.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "bench/floor.h"
#include "bench/platform_probe.h"

namespace {

class Lamp : public QWidget {
 public:
  Lamp(QWidget* parent, int left, QColor lit, QElapsedTimer& painted)
      : QWidget(parent), lit_(lit), painted_(painted) {
    setGeometry(left, 16, 65, 65);
  }
  void SetLit(bool lit) { on_ = lit; }
  long paints = 0;

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    QPen outline(Qt::black);
    outline.setJoinStyle(Qt::MiterJoin);
    painter.setPen(outline);
    painter.setBrush(on_ ? lit_ : QColor(Qt::black));
    painter.drawEllipse(QRectF(0.5, 0.5, 64, 64));
    painted_.start();
    ++paints;
  }

 private:
  QColor lit_;
  bool on_ = false;
  QElapsedTimer& painted_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  try {
    const bench::FloorOptions options = bench::ParseFloorOptions(argc, argv);
    QWidget window;
    window.setWindowTitle("super :)");
    window.setFixedSize(198, 136);
    window.move(192, 124);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    QFont font = window.font();
    font.setPixelSize(11);
    window.setFont(font);
    QElapsedTimer painted;
    Lamp left(&window, 16, Qt::red, painted);
    Lamp right(&window, 120, QColor(0, 128, 0), painted);
    QSlider slider(Qt::Horizontal, &window);
    slider.setGeometry(8, 96, 145, 33);
    slider.setRange(1, 1000);
    slider.setValue(static_cast<int>(1001 - options.periodMs));
    slider.setTickPosition(QSlider::TicksBelow);
    slider.setTickInterval(1);
    QLabel label("bpm", &window);
    label.setGeometry(160, 104, 24, 17);

    const auto repaint = [&] {
      left.update();
      right.update();
    };
    QTimer nextFrame;
    nextFrame.setSingleShot(true);
    nextFrame.setTimerType(Qt::PreciseTimer);
    QObject::connect(&nextFrame, &QTimer::timeout, repaint);

    const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    const auto period = static_cast<long>(options.periodMs * 1e6);
    itimerspec spec{};
    spec.it_value.tv_sec = bench::kFirstTickNs / 1'000'000'000;
    spec.it_interval = {period / 1'000'000'000, period % 1'000'000'000};
    if (fd < 0 || timerfd_settime(fd, 0, &spec, nullptr) != 0) {
      throw std::runtime_error("no timer");
    }
    QSocketNotifier notifier(fd, QSocketNotifier::Read);
    bench::FloorRun run;
    double cpuStart = 0;
    long paintsStart = 0;
    std::int64_t endAt = 0;
    bool leftLit = false;
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
      std::uint64_t expirations = 0;
      if (read(fd, &expirations, sizeof expirations) != sizeof expirations) return;
      const std::int64_t now = bench::NowNs();
      run.ticks.push_back(now);
      if (run.ticks.size() == 1) {
        endAt = now + static_cast<std::int64_t>(options.seconds * 1e9);
        cpuStart = bench::CpuSeconds();
        paintsStart = left.paints;
      }
      leftLit = !leftLit;
      left.SetLit(leftLit);
      right.SetLit(!leftLit);
      const std::int64_t sincePaint = painted.isValid() ? painted.nsecsElapsed() : bench::kFrameNs;
      if (sincePaint >= bench::kFrameNs) {
        nextFrame.stop();  // it may be due a little later than this tick
        repaint();
      } else if (!nextFrame.isActive()) {
        nextFrame.start(static_cast<int>((bench::kFrameNs - sincePaint + 999'999) / 1'000'000));
      }
      if (now >= endAt) QApplication::exit(0);
    });
    window.show();
    QApplication::exec();
    run.cpuSeconds = bench::CpuSeconds() - cpuStart;
    run.paints = left.paints - paintsStart;
    close(fd);
    bench::PrintFloorRow("floor-qt", options, run);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "floor_qt: %s\n", error.what());
    return 1;
  }
}
