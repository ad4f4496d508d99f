#pragma once

#include <algorithm>

#include "ui/desktop.h"

namespace ui {

// Where a shape's figure lies within its control: inset by half the pen so
// the outline stays inside, and for the square kinds the largest centred
// square. Right and bottom edges are exclusive, as desktops draw figures.
inline Bounds FigureBox(ShapeKind kind, int width, int height, int penWidth) {
  Bounds box{penWidth / 2, penWidth / 2, width - penWidth + 1, height - penWidth + 1};
  if (kind == ShapeKind::Square || kind == ShapeKind::RoundSquare || kind == ShapeKind::Circle) {
    const int side = std::min(box.width, box.height);
    box.left += (box.width - side) / 2;
    box.top += (box.height - side) / 2;
    box.width = box.height = side;
  }
  return box;
}

}  // namespace ui
