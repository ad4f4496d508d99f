/*
 * Holds a window's properties and turns them into a native window on demand. The setters here only
 * store, apart from the caption's, which also updates an open window. CreateHandle copies the
 * stored values into a spec, opens the window and has each control add its peer. Show does this
 * first if needed, then gives out the focus.
 */
#include "ui/form.h"

#include <algorithm>
#include <stdexcept>

#include "ui/application.h"
#include "ui/checks.h"
#include "ui/control.h"
#include "ui/static_text.h"

namespace ui {

TForm::TForm(TComponent* AOwner) : TComponent(AOwner) {}

TForm::~TForm() {
  // Child peers live inside the window: free them before the window itself.
  DestroyComponents();
  peer_.reset();
}

void TForm::SetClientWidth(int value) { clientWidth_ = AtLeast(value, 0, "ClientWidth"); }
void TForm::SetClientHeight(int value) { clientHeight_ = AtLeast(value, 0, "ClientHeight"); }

void TForm::SetPixelsPerInch(int value) { pixelsPerInch_ = AtLeast(value, 1, "PixelsPerInch"); }

void TForm::SetTextHeight(int value) { textHeight_ = AtLeast(value, 0, "TextHeight"); }

void TForm::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  if (peer_) peer_->SetCaption(caption_);
}

FontSpec TForm::FontSpecOf() const {
  FontSpec spec;
  spec.name = font_.Name;
  spec.height = font_.Height;
  spec.charset = font_.Charset;
  spec.color = font_.Color;
  spec.styles = font_.Style;
  return spec;
}

std::string TForm::LabelBeside(const TControl& control) const {
  const ui::Bounds& c = control.Bounds();
  const TStaticText* nearest = nullptr;
  int nearestGap = 0;
  for (std::size_t i = 0; i < ComponentCount(); ++i) {
    const auto* label = dynamic_cast<const TStaticText*>(&Component(i));
    if (!label || label == &control) continue;
    const ui::Bounds& l = label->Bounds();
    // Two controls share a row when their vertical spans overlap; touching is not enough. For a
    // control at top 10 with height 20, a label at top 30 is skipped.
    if (l.top >= c.top + c.height || c.top >= l.top + l.height) continue;  // another row
    // At most one difference is positive, the gap on the label's side; overlap gives 0. A control
    // from 100 to 150 and a label from 40 to 90 give max(-110, 10, 0) = 10.
    const int gap = std::max({l.left - (c.left + c.width), c.left - (l.left + l.width), 0});
    // On a tie the label inserted first is kept.
    if (!nearest || gap < nearestGap) {
      nearest = label;
      nearestGap = gap;
    }
  }
  return nearest ? nearest->Caption() : std::string();
}

void TForm::CreateHandle() {
  if (peer_) return;
  WindowSpec spec;
  spec.name = Name();
  spec.caption = caption_;
  spec.left = left_;
  spec.top = top_;
  spec.clientWidth = clientWidth_;
  spec.clientHeight = clientHeight_;
  // The cast relies on both enums listing their values in the same order.
  spec.border = static_cast<BorderKind>(borderStyle_);
  spec.color = color_;
  spec.font = FontSpecOf();
  spec.pixelsPerInch = pixelsPerInch_;
  peer_ = CurrentApplication().Desktop().OpenWindow(spec, *this);
  for (std::size_t i = 0; i < ComponentCount(); ++i) {
    if (auto* control = dynamic_cast<TControl*>(&Component(i))) control->CreatePeer(*peer_, *this);
  }
}

void TForm::Show() {
  CreateHandle();
  peer_->Show();
  // The focus starts on the first control in tab order that takes it.
  TWinControl* first = nullptr;
  for (std::size_t i = 0; i < ComponentCount(); ++i) {
    auto* control = dynamic_cast<TWinControl*>(&Component(i));
    // The comparison is strict, so equal tab orders go to the control inserted first.
    if (control && control->TabStop() && (!first || control->TabOrder() < first->TabOrder())) {
      first = control;
    }
  }
  if (first) first->SetFocus();
}

void TForm::Close() {
  if (CurrentApplication().MainForm() == this) CurrentApplication().Terminate();
}

void TForm::CloseRequested() noexcept {
  Dispatch([this] { Close(); });
}

}  // namespace ui
