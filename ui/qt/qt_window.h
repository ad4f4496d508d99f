#pragma once

#include <QWidget>

#include "ui/desktop.h"
#include "ui/qt/qt_repaint_throttle.h"

namespace ui::qt {

// The top-level window of a form. A close request is passed to the form,
// which decides; the widget never closes itself.
class FormWidget : public QWidget {
 public:
  FormWidget(const WindowSpec& spec, WindowListener& listener);
  RepaintThrottle& Throttle() { return throttle_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  WindowListener& listener_;
  RepaintThrottle throttle_{this};
};

class QtWindowPeer : public WindowPeer {
 public:
  QtWindowPeer(const WindowSpec& spec, WindowListener& listener);
  ~QtWindowPeer() override;

  std::unique_ptr<ShapePeer> AddShape(const ShapeSpec& spec) override;
  std::unique_ptr<TrackBarPeer> AddTrackBar(const TrackBarSpec& spec,
                                            TrackBarListener& listener) override;
  std::unique_ptr<StaticTextPeer> AddStaticText(const StaticTextSpec& spec) override;
  void SetCaption(const std::string& caption) override;
  void Show() override;

 private:
  FormWidget* widget_;
};

}  // namespace ui::qt
