#pragma once

#include <memory>

#include "ui/control.h"

namespace ui {

// A horizontal slider with tick marks below it. `Position` always lies within
// Min..Max and answers what the control last reported.
class TTrackBar : public TWinControl, private TrackBarListener {
 public:
  explicit TTrackBar(TComponent* AOwner);
  ~TTrackBar() override;

  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  void SetMin(int value);
  void SetMax(int value);
  void SetPosition(int value);

  int LineSize() const { return lineSize_; }
  int PageSize() const { return pageSize_; }
  int Frequency() const { return frequency_; }
  int ThumbLength() const { return thumbLength_; }
  void SetLineSize(int value);
  void SetPageSize(int value);
  void SetFrequency(int value);
  void SetThumbLength(int value);

  void CreatePeer(WindowPeer& window, const TForm& form) override;
  void SetFocus() override;

 private:
  void UserMoved(int position) noexcept override;
  void RangeChanged();

  int min_ = 0;
  int max_ = 10;
  int position_ = 0;
  int lineSize_ = 1;
  int pageSize_ = 2;
  int frequency_ = 1;
  int thumbLength_ = 20;
  std::unique_ptr<TrackBarPeer> peer_;
};

}  // namespace ui
