/*
 * A label that stores its caption, hands it to the desktop peer in CreatePeer along with the
 * form's font, and from then on forwards each new caption to that peer.
 */
#include "ui/static_text.h"

#include "ui/form.h"

namespace ui {

TStaticText::TStaticText(TComponent* AOwner) : TWinControl(AOwner) {
  SetTabStop(false);
  SetWidth(4);
  SetHeight(17);
}

TStaticText::~TStaticText() = default;

void TStaticText::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  if (peer_) peer_->SetCaption(caption_);
}

void TStaticText::CreatePeer(WindowPeer& window, const TForm& form) {
  StaticTextSpec spec;
  spec.name = Name();
  spec.bounds = Bounds();
  spec.caption = caption_;
  spec.font = form.FontSpecOf();
  spec.tabOrder = TabOrder();
  peer_ = window.AddStaticText(spec);
}

}  // namespace ui
