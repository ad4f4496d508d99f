#include "ui/graphics.h"

#include <stdexcept>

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
  if (width < 0) throw std::invalid_argument("a pen width cannot be negative");
  if (width == width_) return;
  width_ = width;
  Changed();
}

void TPen::Changed() {
  if (OnChange) OnChange();
}

}  // namespace ui
