/*
 * Setters that check before they store, so a rejected value throws and leaves the old one
 * standing.
 */
#include "ui/control.h"

#include "ui/checks.h"

namespace ui {

void TControl::SetWidth(int value) { bounds_.width = AtLeast(value, 0, "Width"); }

void TControl::SetHeight(int value) { bounds_.height = AtLeast(value, 0, "Height"); }

void TWinControl::SetTabOrder(int value) { tabOrder_ = AtLeast(value, 0, "TabOrder"); }

}  // namespace ui
