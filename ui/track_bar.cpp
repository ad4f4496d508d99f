/*
 * Holds a slider's range, position and step sizes, and mirrors range and position to the desktop
 * peer once CreatePeer has made it. Changes by program go out through the setters; user moves come
 * back through UserMoved. Both paths clamp the position to the range.
 */
#include "ui/track_bar.h"

#include <algorithm>
#include <stdexcept>

#include "ui/checks.h"
#include "ui/form.h"

namespace ui {

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner) {
  SetWidth(150);
  SetHeight(45);
}

TTrackBar::~TTrackBar() = default;

void TTrackBar::SetMin(int value) {
  min_ = value;
  // Drags the other limit along, because std::clamp needs min_ <= max_. From 0..10, SetMin(20)
  // gives 20..20 and moves the position to 20.
  max_ = std::max(max_, min_);
  RangeChanged();
}

void TTrackBar::SetMax(int value) {
  max_ = value;
  min_ = std::min(min_, max_);
  RangeChanged();
}

void TTrackBar::SetPosition(int value) {
  position_ = std::clamp(value, min_, max_);
  if (peer_) peer_->SetPosition(position_);
}

// The position is clamped first, then the peer gets the new range before the position that fits
// it.
void TTrackBar::RangeChanged() {
  position_ = std::clamp(position_, min_, max_);
  if (peer_) {
    peer_->SetRange(min_, max_);
    peer_->SetPosition(position_);
  }
}

void TTrackBar::SetLineSize(int value) { lineSize_ = AtLeast(value, 1, "LineSize"); }
void TTrackBar::SetPageSize(int value) { pageSize_ = AtLeast(value, 1, "PageSize"); }
void TTrackBar::SetFrequency(int value) { frequency_ = AtLeast(value, 1, "Frequency"); }
void TTrackBar::SetThumbLength(int value) { thumbLength_ = AtLeast(value, 1, "ThumbLength"); }

void TTrackBar::CreatePeer(WindowPeer& window, const TForm& form) {
  TrackBarSpec spec;
  spec.name = Name();
  spec.accessibleName = form.LabelBeside(*this);
  spec.bounds = Bounds();
  spec.min = min_;
  spec.max = max_;
  spec.position = position_;
  spec.lineSize = lineSize_;
  spec.pageSize = pageSize_;
  spec.frequency = frequency_;
  spec.thumbLength = thumbLength_;
  spec.tabOrder = TabOrder();
  peer_ = window.AddTrackBar(spec, *this);
}

void TTrackBar::SetFocus() {
  if (peer_) peer_->Focus();
}

// Only stores the value; nothing is sent back to the peer that reported it.
void TTrackBar::UserMoved(int position) noexcept {
  // The control keeps its own thumb within range; clamp anyway so Position
  // never leaves Min..Max whatever a desktop reports.
  position_ = std::clamp(position, min_, max_);
}

}  // namespace ui
