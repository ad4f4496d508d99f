#pragma once

#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QWidget>

#include "ui/desktop.h"
#include "ui/qt/qt_accessibility.h"
#include "ui/qt/qt_repaint_throttle.h"

namespace ui::qt {

// A lamp: a filled outline painted in the largest centred square of its
// bounds for the square and circle kinds. Its colour is its accessible
// description, announced when it changes.
class ShapeWidget : public QWidget {
 public:
  ShapeWidget(QWidget* parent, const ShapeSpec& spec, RepaintThrottle& throttle);
  void SetBrushColor(TColor color);
  void SetPen(TColor color, int width);
  TColor BrushColor() const { return spec_.brushColor; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ShapeSpec spec_;
  RepaintThrottle& throttle_;
  DescriptionAnnouncer announcer_{this};
};

class QtShapePeer : public ShapePeer {
 public:
  QtShapePeer(QWidget* parent, const ShapeSpec& spec, RepaintThrottle& throttle);
  ~QtShapePeer() override;
  void SetBrushColor(TColor color) override { widget_->SetBrushColor(color); }
  void SetPen(TColor color, int width) override { widget_->SetPen(color, width); }

 private:
  QPointer<ShapeWidget> widget_;  // owned; guarded in case the window went first
};

class QtTrackBarPeer : public TrackBarPeer {
 public:
  QtTrackBarPeer(QWidget* parent, const TrackBarSpec& spec, TrackBarListener& listener);
  ~QtTrackBarPeer() override;
  void SetRange(int min, int max) override;
  void SetPosition(int position) override;
  void Focus() override { slider_->setFocus(Qt::OtherFocusReason); }

 private:
  QPointer<QSlider> slider_;
};

class QtStaticTextPeer : public StaticTextPeer {
 public:
  QtStaticTextPeer(QWidget* parent, const StaticTextSpec& spec);
  ~QtStaticTextPeer() override;
  void SetCaption(const std::string& caption) override;

 private:
  QPointer<QLabel> label_;
};

}  // namespace ui::qt
