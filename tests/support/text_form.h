#pragma once

// A form with the beat window's fields whose stored description is any text,
// for exercising the reader.

#include <string>

#include "ui/form.h"
#include "ui/shape.h"
#include "ui/static_text.h"
#include "ui/timer.h"
#include "ui/track_bar.h"

class TTextForm : public ui::TForm {
 public:
  ui::TShape* Shape1 = nullptr;
  ui::TShape* Shape2 = nullptr;
  ui::TTimer* Timer1 = nullptr;
  ui::TTrackBar* TrackBar1 = nullptr;
  ui::TStaticText* StaticText1 = nullptr;
  int ticks = 0;
  void Timer1Timer(ui::TObject* /*Sender*/) { ++ticks; }

  TTextForm(ui::TComponent* owner, std::string description)
      : ui::TForm(owner), description_(std::move(description)) {
    info_.className = "TForm1";
    info_.description = description_;
    info_.origin = "test.form";
    info_.fields = {ui::Field("Shape1", "TShape", &TTextForm::Shape1),
                    ui::Field("Shape2", "TShape", &TTextForm::Shape2),
                    ui::Field("Timer1", "TTimer", &TTextForm::Timer1),
                    ui::Field("TrackBar1", "TTrackBar", &TTextForm::TrackBar1),
                    ui::Field("StaticText1", "TStaticText", &TTextForm::StaticText1)};
    info_.methods = {ui::Method("Timer1Timer", &TTextForm::Timer1Timer)};
  }

  const ui::FormClassInfo& ClassInfo() const override { return info_; }

 private:
  std::string description_;
  ui::FormClassInfo info_;
};
