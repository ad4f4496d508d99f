/*
 * Keeps a whole desktop as plain records that a test can read and drive, with no real windows or
 * clock. The desktop owns the records, and the peers it hands to the UI layer write into them
 * through references, so a peer must not outlive its desktop. Calls travel back through the stored
 * listeners: Advance fires timers, MoveSlider and RequestClose play the user, and RunLoop runs the
 * scripted steps until told to quit. Destroying a window, slider or timer peer clears its listener
 * but keeps the record, so a test can still inspect it.
 */
#include "tests/sim/sim_desktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace sim {

namespace {

class SimShapePeer : public ui::ShapePeer {
 public:
  explicit SimShapePeer(SimShape& state) : state_(state) {}
  void SetBrushColor(ui::TColor color) override {
    state_.spec.brushColor = color;
    ++state_.repaints;
  }
  void SetPen(ui::TColor color, int width) override {
    state_.spec.penColor = color;
    state_.spec.penWidth = width;
    // Counts each call, even one that sets the colour already there, so redundant repaints show
    // up.
    ++state_.repaints;
  }

 private:
  SimShape& state_;
};

class SimTrackBarPeer : public ui::TrackBarPeer {
 public:
  explicit SimTrackBarPeer(SimTrackBar& state) : state_(state) {}
  ~SimTrackBarPeer() override { state_.listener = nullptr; }
  void SetRange(int min, int max) override {
    state_.spec.min = min;
    state_.spec.max = max;
  }
  // Does not call the listener; only MoveSlider reports a move as the user's.
  void SetPosition(int position) override { state_.spec.position = position; }
  void Focus() override { state_.focused = true; }

 private:
  SimTrackBar& state_;
};

class SimStaticTextPeer : public ui::StaticTextPeer {
 public:
  explicit SimStaticTextPeer(SimStaticText& state) : state_(state) {}
  void SetCaption(const std::string& caption) override { state_.spec.caption = caption; }

 private:
  SimStaticText& state_;
};

}  // namespace

class SimWindowPeer : public ui::WindowPeer {
 public:
  SimWindowPeer(SimDesktop& desktop, SimWindow& state) : desktop_(desktop), state_(state) {}
  ~SimWindowPeer() override {
    state_.listener = nullptr;
    state_.visible = false;
  }

  std::unique_ptr<ui::ShapePeer> AddShape(const ui::ShapeSpec& spec) override {
    SimShape& shape = desktop_.shapes_[spec.name];
    // A name used again starts a fresh record in the same map entry. Map entries stay put as
    // others are added, so the peers' references hold.
    shape = SimShape{spec, 0};
    return std::make_unique<SimShapePeer>(shape);
  }
  std::unique_ptr<ui::TrackBarPeer> AddTrackBar(const ui::TrackBarSpec& spec,
                                                ui::TrackBarListener& listener) override {
    SimTrackBar& bar = desktop_.trackBars_[spec.name];
    bar = SimTrackBar{spec, &listener, false};
    return std::make_unique<SimTrackBarPeer>(bar);
  }
  std::unique_ptr<ui::StaticTextPeer> AddStaticText(const ui::StaticTextSpec& spec) override {
    SimStaticText& text = desktop_.staticTexts_[spec.name];
    text = SimStaticText{spec};
    return std::make_unique<SimStaticTextPeer>(text);
  }
  void SetCaption(const std::string& caption) override { state_.spec.caption = caption; }
  void Show() override { state_.visible = true; }

 private:
  SimDesktop& desktop_;
  SimWindow& state_;
};

class SimTimerPeer : public ui::TimerPeer {
 public:
  SimTimerPeer(SimDesktop& desktop, SimTimer& state) : desktop_(desktop), state_(state) {}
  ~SimTimerPeer() override {
    state_.running = false;
    state_.listener = nullptr;
  }
  bool Start(std::uint32_t periodMs) override {
    // The refusal is used up by one call. It also stops a timer that was running, and leaves its
    // start count alone.
    if (desktop_.refuseNextStart_) {
      desktop_.refuseNextStart_ = false;
      state_.running = false;
      return false;
    }
    // With a period of 0 the due time would never pass the target, and Advance would loop forever.
    if (periodMs == 0) throw std::invalid_argument("a timer period of 0");
    state_.running = true;
    state_.period = periodMs;
    state_.due = desktop_.now_ + periodMs;
    ++state_.starts;
    return true;
  }
  void Stop() override { state_.running = false; }

 private:
  SimDesktop& desktop_;
  SimTimer& state_;
};

SimDesktop::SimDesktop() = default;
SimDesktop::~SimDesktop() = default;

// A timer of period 250 started at 0 fires at 250 and 500 during Advance(600); the clock ends at
// 600 with the next firing due at 750.
void SimDesktop::Advance(std::uint64_t ms) {
  const std::uint64_t target = now_ + ms;
  while (!quit_ || keepFiring_) {
    SimTimer* next = nullptr;
    for (const auto& timer : timers_) {
      // The strict comparison lets the timer created first win when two are due together.
      if (timer->running && timer->due <= target && (!next || timer->due < next->due)) {
        next = timer.get();
      }
    }
    if (!next) break;
    now_ = next->due;
    // Rescheduled before the handler runs, so a handler that restarts the
    // timer wins, as with a real repeating timer.
    next->due = now_ + next->period;
    next->firings.push_back(now_);
    // The handler may free this timer or create others: the record is held by its own pointer in
    // timers_, and next is not used after the call.
    next->listener->TimerFired();
  }
  // A nested loop (an error shown) may have run the clock on already.
  now_ = std::max(now_, target);
}

void SimDesktop::ShowError(const std::string& message) {
  // Recorded first, so the nested loop can already read the message.
  errors_.push_back(message);
  if (errorLoop_) errorLoop_(*this);
}

void SimDesktop::MoveSlider(const std::string& name, int position) {
  SimTrackBar& bar = trackBars_.at(name);
  // A failed assertion returns from this function only; the calling test carries on.
  ASSERT_NE(bar.listener, nullptr) << "slider " << name << " is gone";
  bar.spec.position = std::clamp(position, bar.spec.min, bar.spec.max);
  bar.listener->UserMoved(bar.spec.position);
}

void SimDesktop::RequestClose() {
  ASSERT_TRUE(window_ && window_->listener) << "no window to close";
  window_->listener->CloseRequested();
}

const SimShape& SimDesktop::Shape(const std::string& name) const { return shapes_.at(name); }
const SimTrackBar& SimDesktop::TrackBar(const std::string& name) const {
  return trackBars_.at(name);
}
const SimStaticText& SimDesktop::StaticText(const std::string& name) const {
  return staticTexts_.at(name);
}

// Freed timers count too, since their records stay. Throws because gtest's fatal assertions need a
// void function.
const SimTimer& SimDesktop::OnlyTimer() const {
  if (timers_.size() != 1) {
    throw std::logic_error("expected exactly one timer, found " + std::to_string(timers_.size()));
  }
  return *timers_.front();
}

std::size_t SimDesktop::LiveTimerCount() const {
  return static_cast<std::size_t>(
      std::count_if(timers_.begin(), timers_.end(),
                    [](const auto& timer) { return timer->listener != nullptr; }));
}

std::unique_ptr<ui::WindowPeer> SimDesktop::OpenWindow(const ui::WindowSpec& spec,
                                                       ui::WindowListener& listener) {
  // Another window may open once the earlier one's peer is destroyed; its record then replaces the
  // old one.
  if (window_ && window_->listener) throw std::logic_error("the simulated desktop has one window");
  window_ = std::make_unique<SimWindow>(SimWindow{spec, &listener, false});
  return std::make_unique<SimWindowPeer>(*this, *window_);
}

std::unique_ptr<ui::TimerPeer> SimDesktop::CreateTimer(ui::TimerListener& listener) {
  timers_.push_back(std::make_unique<SimTimer>());
  timers_.back()->listener = &listener;
  return std::make_unique<SimTimerPeer>(*this, *timers_.back());
}

ui::TColor SimDesktop::SystemColor(int index) const {
  switch (index) {
    case ui::SystemColorIndex(ui::clWindowText):
      return kWindowText;
    case ui::SystemColorIndex(ui::clBtnFace):
      return kBtnFace;
    default:
      throw std::invalid_argument("no system colour " + std::to_string(index));
  }
}

void SimDesktop::RunLoop() {
  loopRan_ = true;
  std::size_t step = 0;
  while (!quit_) {
    // Checked before each step, so a script that never quits fails the test instead of hanging it.
    if (step == script_.size()) {
      ADD_FAILURE() << "the simulated loop ran out of work without being told to quit";
      return;
    }
    script_[step++](*this);
  }
}

}  // namespace sim
