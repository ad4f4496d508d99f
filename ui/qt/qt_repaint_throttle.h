#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <vector>

namespace ui::qt {

// Repaints a window's changed widgets together, at most once per display
// frame: a beat faster than the screen can show costs a paint per frame,
// not one per tick. Changes made in one pass of the event loop are always
// painted together.
class RepaintThrottle {
 public:
  explicit RepaintThrottle(QWidget* window);
  void Request(QWidget* widget);

 private:
  void Flush();
  int FrameMs() const;

  QWidget* window_;
  QTimer timer_;
  QElapsedTimer sinceFlush_;
  std::vector<QPointer<QWidget>> dirty_;
};

}  // namespace ui::qt
