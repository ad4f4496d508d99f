/*
 * A shape keeps its kind, brush and pen itself; CreatePeer copies them into the desktop peer, and
 * later brush or pen changes are forwarded through the OnChange handlers.
 */
#include "ui/shape.h"

#include <stdexcept>

#include "ui/application.h"

namespace ui {

TShape::TShape(TComponent* AOwner) : TControl(AOwner) {
  SetWidth(65);
  SetHeight(65);
  brush_.OnChange = [this] {
    if (peer_) peer_->SetBrushColor(CurrentApplication().ResolveColor(brush_.Color()));
  };
  pen_.OnChange = [this] {
    if (peer_) peer_->SetPen(CurrentApplication().ResolveColor(pen_.Color()), pen_.Width());
  };
}

TShape::~TShape() = default;

void TShape::SetShape(TShapeType shape) {
  // Setting the current kind again is accepted even while shown.
  if (peer_ && shape != shape_) {
    throw std::logic_error("the kind of a shape is fixed once it is shown");
  }
  shape_ = shape;
}

void TShape::CreatePeer(WindowPeer& window, const TForm& /*form*/) {
  ShapeSpec spec;
  spec.name = Name();
  spec.bounds = Bounds();
  // Converts by number, so TShapeType and ShapeKind must list their kinds in the same order.
  spec.kind = static_cast<ShapeKind>(shape_);
  spec.brushColor = CurrentApplication().ResolveColor(brush_.Color());
  spec.penColor = CurrentApplication().ResolveColor(pen_.Color());
  spec.penWidth = pen_.Width();
  peer_ = window.AddShape(spec);
}

}  // namespace ui
