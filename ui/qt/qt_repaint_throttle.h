#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <vector>

namespace ui::qt {

// Repaints a window's changed widgets together, at most once per display
// frame: a beat faster than the screen can show costs a paint per frame,
// not one per tick. A change a frame or more after the last paint goes to
// the toolkit at once, and so does every change made before that paint
// comes: the toolkit paints all the updates of one pass of its loop
// together, with no extra pass of ours. A change sooner waits, with every
// other made meanwhile, for the frame to end.
class RepaintThrottle {
 public:
  explicit RepaintThrottle(QWidget* window);
  void Request(QWidget* widget);
  // A widget it throttles has just painted.
  void Painted();

 private:
  void Flush();
  int FrameMs() const;

  QWidget* window_;
  QTimer timer_;  // for changes put off to the frame's end
  QElapsedTimer sincePaint_;
  bool open_ = false;  // changes go to the toolkit at once, until it paints
  std::vector<QPointer<QWidget>> dirty_;
};

}  // namespace ui::qt
