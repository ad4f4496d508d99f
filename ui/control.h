#pragma once

#include "ui/component.h"
#include "ui/desktop.h"

namespace ui {

class TForm;

// A visible component placed on a form, at a position in the form's client
// area. Its bounds are fixed once the form's window exists.
class TControl : public TComponent {
 public:
  using TComponent::TComponent;

  int Left() const { return bounds_.left; }
  int Top() const { return bounds_.top; }
  int Width() const { return bounds_.width; }
  int Height() const { return bounds_.height; }
  void SetLeft(int value) { bounds_.left = value; }
  void SetTop(int value) { bounds_.top = value; }
  void SetWidth(int value);
  void SetHeight(int value);
  const ui::Bounds& Bounds() const { return bounds_; }

  // Creates the native peer that shows this control on its form's window.
  virtual void CreatePeer(WindowPeer& window, const TForm& form) = 0;

 private:
  ui::Bounds bounds_;
};

// A control that can hold the keyboard focus, in tab order.
class TWinControl : public TControl {
 public:
  using TControl::TControl;

  int TabOrder() const { return tabOrder_; }
  void SetTabOrder(int value);
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool value) { tabStop_ = value; }

  virtual void SetFocus() {}

 private:
  int tabOrder_ = 0;
  bool tabStop_ = true;
};

}  // namespace ui
