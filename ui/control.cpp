#include "ui/control.h"

#include <stdexcept>

namespace ui {

void TControl::SetWidth(int value) {
  if (value < 0) throw std::invalid_argument("a width cannot be negative");
  bounds_.width = value;
}

void TControl::SetHeight(int value) {
  if (value < 0) throw std::invalid_argument("a height cannot be negative");
  bounds_.height = value;
}

void TWinControl::SetTabOrder(int value) {
  if (value < 0) throw std::invalid_argument("a tab order cannot be negative");
  tabOrder_ = value;
}

}  // namespace ui
