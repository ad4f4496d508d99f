#pragma once

// The beat window's own class with any text as its stored description, for
// exercising the reader.

#include <string>

#include "app/Unit1.h"

class TTextForm : public TForm1 {
 public:
  TTextForm(ui::TComponent* owner, std::string description)
      : TForm1(owner), description_(std::move(description)), info_(TForm1::ClassInfo()) {
    info_.description = description_;
    info_.origin = "test.form";
  }

  const ui::FormClassInfo& ClassInfo() const override { return info_; }

 private:
  std::string description_;
  ui::FormClassInfo info_;
};
