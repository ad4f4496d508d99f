#pragma once

#include <memory>

#include "ui/control.h"
#include "ui/graphics.h"

namespace ui {

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

// A filled outline. Square and circle kinds use the largest centred square of
// the bounds.
class TShape : public TControl {
 public:
  explicit TShape(TComponent* AOwner);
  ~TShape() override;

  TBrush& Brush() { return brush_; }
  const TBrush& Brush() const { return brush_; }
  TPen& Pen() { return pen_; }
  const TPen& Pen() const { return pen_; }
  TShapeType Shape() const { return shape_; }
  void SetShape(TShapeType shape);

  void CreatePeer(WindowPeer& window, const TForm& form) override;

 private:
  TBrush brush_;
  TPen pen_;
  TShapeType shape_ = stRectangle;
  std::unique_ptr<ShapePeer> peer_;
};

}  // namespace ui
