#pragma once

#include <cstdint>

#include "ui/form.h"
#include "ui/shape.h"
#include "ui/static_text.h"
#include "ui/timer.h"
#include "ui/track_bar.h"

// The beat window: two lamps lit in turn by the timer, at a pace set by the
// slider. Its components come from the stored description Unit1.form.
class TForm1 : public ui::TForm {
 public:
  ui::TShape* Shape1 = nullptr;
  ui::TShape* Shape2 = nullptr;
  ui::TTimer* Timer1 = nullptr;
  ui::TTrackBar* TrackBar1 = nullptr;
  ui::TStaticText* StaticText1 = nullptr;
  void Timer1Timer(ui::TObject* Sender);

  using ui::TForm::TForm;
  const ui::FormClassInfo& ClassInfo() const override;
};

extern TForm1* Form1;

// Which lamp the last tick lit: 0 the left, 1 the right. It starts at 1 so
// that the first tick lights the left lamp.
extern std::int32_t BeatPhase;
