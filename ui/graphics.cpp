/*
 * Stores a shape's colours and pen width, calling OnChange only once a differing value is stored,
 * so a handler reads the new state.
 */
#include "ui/graphics.h"

#include "ui/checks.h"

namespace ui {

void TBrush::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  if (OnChange) OnChange();
}

void TPen::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Changed();
}

void TPen::SetWidth(int width) {
  // A negative width throws here, before anything changes.
  if (AtLeast(width, 0, "Pen.Width") == width_) return;
  width_ = width;
  Changed();
}

void TPen::Changed() {
  if (OnChange) OnChange();
}

}  // namespace ui
