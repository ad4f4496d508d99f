/*
 * Shows shapes, track bars and static texts as Qt widgets, which their peers create from a spec
 * and delete. A shape's setters store the new value and ask the throttle for a repaint; paintEvent
 * draws whatever is stored by then. The slider reports value changes to its listener, except those
 * made through its peer, which blocks the signals meanwhile.
 */
#include "ui/qt/qt_controls.h"

#include <QPainter>
#include <QSignalBlocker>
#include <algorithm>

#include "ui/qt/qt_convert.h"
#include "ui/shape_geometry.h"

namespace ui::qt {

namespace {
void Place(QWidget* widget, const std::string& name, const Bounds& bounds) {
  widget->setObjectName(QString::fromStdString(name));
  widget->setGeometry(bounds.left, bounds.top, bounds.width, bounds.height);
}
}  // namespace

ShapeWidget::ShapeWidget(QWidget* parent, const ShapeSpec& spec, RepaintThrottle& throttle)
    : QWidget(parent), spec_(spec), throttle_(throttle) {
  // Not filled: around the figure the form shows through.
  Place(this, spec.name, spec.bounds);
  setAccessibleName(QString::fromStdString(spec.name));
}

void ShapeWidget::SetBrushColor(TColor color) {
  // An unchanged colour costs neither a repaint nor an announcement.
  if (color == spec_.brushColor) return;
  spec_.brushColor = color;
  throttle_.Request(this);
  announcer_.Changed();
}

void ShapeWidget::SetPen(TColor color, int width) {
  spec_.penColor = color;
  spec_.penWidth = width;
  throttle_.Request(this);
}

void ShapeWidget::paintEvent(QPaintEvent* /*event*/) {
  const int pen = spec_.penWidth;
  const Bounds box = FigureBox(spec_.kind, width(), height(), pen);
  QPainter painter(this);
  if (pen > 0) {
    QPen outline(ToQColor(spec_.penColor));
    outline.setWidth(pen);
    // Qt's default bevel join would cut off the corners of a thick rectangle.
    outline.setJoinStyle(Qt::MiterJoin);
    painter.setPen(outline);
  } else {
    // A QPen of width 0 still draws a one-pixel line, so having no outline must be asked for
    // explicitly.
    painter.setPen(Qt::NoPen);
  }
  painter.setBrush(ToQColor(spec_.brushColor));
  // The outline's centre line runs through the middle of the edge pixels.
  const QRectF figure(box.left + 0.5, box.top + 0.5, box.width - 1, box.height - 1);
  // A quarter of the shorter side: a 65 by 40 box gets a corner radius of 10.
  const qreal corner = std::min(box.width, box.height) / 4.0;
  switch (spec_.kind) {
    case ShapeKind::Rectangle:
    case ShapeKind::Square:
      painter.drawRect(figure);
      break;
    case ShapeKind::RoundRect:
    case ShapeKind::RoundSquare:
      painter.drawRoundedRect(figure, corner, corner);
      break;
    case ShapeKind::Ellipse:
    case ShapeKind::Circle:
      painter.drawEllipse(figure);
      break;
  }
}

QtShapePeer::QtShapePeer(QWidget* parent, const ShapeSpec& spec, RepaintThrottle& throttle)
    : widget_(new ShapeWidget(parent, spec, throttle)) {}

// Deleting a child widget also detaches it from its Qt parent, so the window does not delete it
// again. This must run before the window goes, since a parent deletes the children it still has.
QtShapePeer::~QtShapePeer() { delete widget_; }

QtTrackBarPeer::QtTrackBarPeer(QWidget* parent, const TrackBarSpec& spec,
                               TrackBarListener& listener)
    : slider_(new QSlider(Qt::Horizontal, parent)) {
  Place(slider_, spec.name, spec.bounds);
  slider_->setRange(spec.min, spec.max);
  slider_->setValue(spec.position);
  slider_->setSingleStep(spec.lineSize);
  slider_->setPageStep(spec.pageSize);
  slider_->setTickPosition(QSlider::TicksBelow);
  slider_->setTickInterval(spec.frequency);
  slider_->setFocusPolicy(Qt::StrongFocus);
  slider_->setAccessibleName(QString::fromStdString(spec.accessibleName));
  // Connected after the starting range and position are set, so those are not reported as user
  // moves. The listener is captured by reference and must outlive the slider.
  QObject::connect(slider_, &QSlider::valueChanged, slider_,
                   [&listener](int value) { listener.UserMoved(value); });
}

QtTrackBarPeer::~QtTrackBarPeer() { delete slider_; }

// Changes made by the program are not reported back as the user's.
void QtTrackBarPeer::SetRange(int min, int max) {
  // Narrowing the range can also move the value: a slider at 20 given the range 1 to 10 goes to
  // 10, and that move must stay quiet too.
  const QSignalBlocker quiet(slider_);
  slider_->setRange(min, max);
}

void QtTrackBarPeer::SetPosition(int position) {
  const QSignalBlocker quiet(slider_);
  slider_->setValue(position);
}

QtStaticTextPeer::QtStaticTextPeer(QWidget* parent, const StaticTextSpec& spec)
    : label_(new QLabel(QString::fromStdString(spec.caption), parent)) {
  Place(label_, spec.name, spec.bounds);
  label_->setFont(ToQFont(spec.font));
  ApplyColor(*label_, QPalette::WindowText, spec.font.color);
  // Without this Qt guesses the format, and a caption that looks like rich text would lose its
  // tags.
  label_->setTextFormat(Qt::PlainText);
  label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

QtStaticTextPeer::~QtStaticTextPeer() { delete label_; }

void QtStaticTextPeer::SetCaption(const std::string& caption) {
  label_->setText(QString::fromStdString(caption));
}

}  // namespace ui::qt
