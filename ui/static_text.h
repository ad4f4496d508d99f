#pragma once

#include <memory>
#include <string>

#include "ui/control.h"

namespace ui {

// A one-line text label in its form's font. It takes no focus.
class TStaticText : public TWinControl {
 public:
  explicit TStaticText(TComponent* AOwner);
  ~TStaticText() override;

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);

  void CreatePeer(WindowPeer& window, const TForm& form) override;

 private:
  std::string caption_;
  std::unique_ptr<StaticTextPeer> peer_;
};

}  // namespace ui
