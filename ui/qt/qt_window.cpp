/*
 * Builds a form's window from its description and creates the control peers placed on it.
 * QtWindowPeer owns one FormWidget and passes it to each control peer as the parent, while shapes
 * also share that window's repaint throttle. A close request travels the other way, from the
 * widget to the listener.
 */
#include "ui/qt/qt_window.h"

#include <QCloseEvent>
#include <QIcon>

#include "ui/qt/qt_controls.h"
#include "ui/qt/qt_convert.h"

namespace ui::qt {

namespace {

// CustomizeWindowHint turns off the default decorations, so only the buttons listed appear: a
// dialog gets no minimize or maximize. Single and Sizeable share their flags and differ only in
// how the constructor sets the size.
Qt::WindowFlags FlagsFor(BorderKind border) {
  switch (border) {
    case BorderKind::None:
      return Qt::Window | Qt::FramelessWindowHint;
    case BorderKind::Dialog:
      return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
             Qt::WindowCloseButtonHint;
    case BorderKind::Single:
    case BorderKind::Sizeable:
      break;
  }
  return Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
         Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
}

}  // namespace

FormWidget::FormWidget(const WindowSpec& spec, WindowListener& listener)
    : QWidget(nullptr, FlagsFor(spec.border)), listener_(listener) {
  setObjectName(QString::fromStdString(spec.name));
  setWindowTitle(QString::fromStdString(spec.caption));
  setWindowIcon(QIcon(QStringLiteral(":/MAINICON.png")));
  // Only a sizeable border may be dragged; the others keep the client size.
  if (spec.border == BorderKind::Sizeable) {
    resize(spec.clientWidth, spec.clientHeight);
  } else {
    setFixedSize(spec.clientWidth, spec.clientHeight);
  }
  move(spec.left, spec.top);  // the frame's top-left corner on the screen
  // ApplyColor starts from the widget's current palette, so the second call keeps a face colour
  // fixed by the first.
  ApplyColor(*this, QPalette::Window, spec.color);
  ApplyColor(*this, QPalette::WindowText, spec.font.color);
  setAutoFillBackground(true);
  setFont(ToQFont(spec.font));
}

void FormWidget::closeEvent(QCloseEvent* event) {
  // Qt hides the window when a close event is accepted.
  event->ignore();
  listener_.CloseRequested();
}

QtWindowPeer::QtWindowPeer(const WindowSpec& spec, WindowListener& listener)
    : widget_(new FormWidget(spec, listener)) {}

// Qt deletes the child controls with their parent; the QPointers in control peers that outlive it
// then read null.
QtWindowPeer::~QtWindowPeer() { delete widget_; }

std::unique_ptr<ShapePeer> QtWindowPeer::AddShape(const ShapeSpec& spec) {
  return std::make_unique<QtShapePeer>(widget_, spec, widget_->Throttle());
}

std::unique_ptr<TrackBarPeer> QtWindowPeer::AddTrackBar(const TrackBarSpec& spec,
                                                        TrackBarListener& listener) {
  return std::make_unique<QtTrackBarPeer>(widget_, spec, listener);
}

std::unique_ptr<StaticTextPeer> QtWindowPeer::AddStaticText(const StaticTextSpec& spec) {
  return std::make_unique<QtStaticTextPeer>(widget_, spec);
}

void QtWindowPeer::SetCaption(const std::string& caption) {
  widget_->setWindowTitle(QString::fromStdString(caption));
}

void QtWindowPeer::Show() { widget_->show(); }

}  // namespace ui::qt
