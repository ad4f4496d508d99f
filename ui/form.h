#pragma once

#include <memory>
#include <string>

#include "ui/component.h"
#include "ui/desktop.h"
#include "ui/graphics.h"
#include "ui/published.h"

namespace ui {

class TControl;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };

// A top-level window built from its class's stored description. A form class
// derives from this and publishes its fields and handlers in ClassInfo().
class TForm : public TComponent, private WindowListener {
 public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;

  virtual const FormClassInfo& ClassInfo() const = 0;

  int Left() const { return left_; }
  int Top() const { return top_; }
  void SetLeft(int value) { left_ = value; }
  void SetTop(int value) { top_ = value; }
  int ClientWidth() const { return clientWidth_; }
  int ClientHeight() const { return clientHeight_; }
  void SetClientWidth(int value);
  void SetClientHeight(int value);
  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle value) { borderStyle_ = value; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);
  TColor Color() const { return color_; }
  void SetColor(TColor color) { color_ = color; }
  TFont& Font() { return font_; }
  const TFont& Font() const { return font_; }
  bool OldCreateOrder() const { return oldCreateOrder_; }
  void SetOldCreateOrder(bool value) { oldCreateOrder_ = value; }
  int PixelsPerInch() const { return pixelsPerInch_; }
  void SetPixelsPerInch(int value);
  int TextHeight() const { return textHeight_; }
  void SetTextHeight(int value);

  // The font as controls that use it are shown, its colour as stored.
  FontSpec FontSpecOf() const;

  // The caption of the label beside `control` on its row (the nearest one),
  // which names it as a person reading the window would; empty if none.
  std::string LabelBeside(const TControl& control) const;

  // Creates the window and its controls' peers; the window stays hidden.
  void CreateHandle();
  void Show();
  // Closing the application's main form ends the application.
  void Close();

 private:
  void CloseRequested() noexcept override;

  int left_ = 0;
  int top_ = 0;
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  TFormBorderStyle borderStyle_ = bsSizeable;
  std::string caption_;
  TColor color_ = clBtnFace;
  TFont font_;
  bool oldCreateOrder_ = false;
  int pixelsPerInch_ = 96;
  int textHeight_ = 13;
  std::unique_ptr<WindowPeer> peer_;
};

}  // namespace ui
