#include "ui/form.h"

#include <stdexcept>

#include "ui/application.h"
#include "ui/checks.h"
#include "ui/control.h"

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

FontSpec TForm::ResolvedFont() const {
  FontSpec spec;
  spec.name = font_.Name;
  spec.height = font_.Height;
  spec.charset = font_.Charset;
  spec.color = CurrentApplication().ResolveColor(font_.Color);
  spec.styles = font_.Style;
  return spec;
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
  spec.border = static_cast<BorderKind>(borderStyle_);
  spec.color = CurrentApplication().ResolveColor(color_);
  spec.font = ResolvedFont();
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
