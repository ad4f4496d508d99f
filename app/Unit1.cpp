/*
 * Each timer tick rereads the slider, sets the timer's interval from it and swaps the lamp colours
 * according to BeatPhase. ClassInfo pairs the component and handler names with the members of
 * TForm1, so renaming one side means changing the other.
 */
#include "app/Unit1.h"

#include "app/Unit1_form.h"

TForm1* Form1 = nullptr;
std::int32_t BeatPhase = 1;

const ui::FormClassInfo& TForm1::ClassInfo() const {
  // Built on the first call, then shared by every TForm1.
  static const ui::FormClassInfo info{
      "TForm1",
      Unit1FormText,
      "Unit1.form",
      {ui::Field("Shape1", "TShape", &TForm1::Shape1),
       ui::Field("Shape2", "TShape", &TForm1::Shape2),
       ui::Field("Timer1", "TTimer", &TForm1::Timer1),
       ui::Field("TrackBar1", "TTrackBar", &TForm1::TrackBar1),
       ui::Field("StaticText1", "TStaticText", &TForm1::StaticText1)},
      {ui::Method("Timer1Timer", &TForm1::Timer1Timer)}};
  return info;
}

void TForm1::Timer1Timer(ui::TObject* /*Sender*/) {
  // 1001, not 1000: the fastest position gives 1 ms, and a period of 0 would
  // stop the timer.
  Timer1->SetInterval(static_cast<std::uint32_t>(1001 - TrackBar1->Position()));
  BeatPhase = BeatPhase == 1 ? 0 : 1;
  if (BeatPhase == 0) {
    Shape1->Brush().SetColor(ui::clRed);
    Shape2->Brush().SetColor(ui::clBlack);
  }
  if (BeatPhase == 1) {
    Shape1->Brush().SetColor(ui::clBlack);
    Shape2->Brush().SetColor(ui::clGreen);
  }
}
