#pragma once

// A desktop that exists only in memory, for tests: a virtual clock that the
// test advances, timers fired in due order, and every peer's state readable.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/desktop.h"

namespace sim {

struct SimShape {
  ui::ShapeSpec spec;  // current state, updated by the component
  int repaints = 0;
};

struct SimTrackBar {
  ui::TrackBarSpec spec;
  ui::TrackBarListener* listener = nullptr;
  bool focused = false;
};

struct SimStaticText {
  ui::StaticTextSpec spec;
};

struct SimWindow {
  ui::WindowSpec spec;
  ui::WindowListener* listener = nullptr;  // null once the window is destroyed
  bool visible = false;
};

struct SimTimer {
  ui::TimerListener* listener = nullptr;  // null once the timer is freed
  bool running = false;
  std::uint32_t period = 0;
  std::uint64_t due = 0;
  int starts = 0;
  std::vector<std::uint64_t> firings;  // virtual times
};

class SimDesktop : public ui::Desktop {
 public:
  SimDesktop();
  ~SimDesktop() override;

  // --- the clock ---
  std::uint64_t Now() const { return now_; }
  // Lets `ms` of virtual time pass, firing due timers in order through the
  // loop. Nothing fires once the loop has been told to quit, unless the
  // desktop is told to keep firing (as a desktop may still deliver what it
  // had queued).
  void Advance(std::uint64_t ms);
  void KeepFiringAfterQuit() { keepFiring_ = true; }
  // The next timer start fails, as when the system has no timer to give.
  void RefuseNextTimerStart() { refuseNextStart_ = true; }
  // What the error display does while it is shown (a real one runs a nested
  // message loop); it returns when the user dismisses it.
  void WhileErrorShown(std::function<void(SimDesktop&)> loop) { errorLoop_ = std::move(loop); }

  // --- the user ---
  // Drags the slider to `position`; the control keeps it within its range.
  void MoveSlider(const std::string& name, int position);
  // The window manager's close request.
  void RequestClose();

  // --- the message loop ---
  // Work the loop does while it runs, one step after another; a loop with no
  // step left that was not told to quit fails the test.
  void Script(std::function<void(SimDesktop&)> step) { script_.push_back(std::move(step)); }
  bool LoopRan() const { return loopRan_; }

  // --- what the desktop shows ---
  const SimWindow* Window() const { return window_.get(); }
  const SimShape& Shape(const std::string& name) const;
  const SimTrackBar& TrackBar(const std::string& name) const;
  const SimStaticText& StaticText(const std::string& name) const;
  const std::vector<std::string>& Errors() const { return errors_; }
  // The only timer created so far (fails the test if there is not exactly one).
  const SimTimer& OnlyTimer() const;
  std::size_t TimerCount() const { return timers_.size(); }
  std::size_t LiveTimerCount() const;

  static constexpr ui::TColor kBtnFace = 0xC8D0D4;
  static constexpr ui::TColor kWindowText = 0x000000;

  // ui::Desktop
  std::unique_ptr<ui::WindowPeer> OpenWindow(const ui::WindowSpec& spec,
                                             ui::WindowListener& listener) override;
  std::unique_ptr<ui::TimerPeer> CreateTimer(ui::TimerListener& listener) override;
  ui::TColor SystemColor(int index) const override;
  void RunLoop() override;
  void QuitLoop() override { quit_ = true; }
  void ShowError(const std::string& message) override;

 private:
  friend class SimWindowPeer;
  friend class SimTimerPeer;

  std::uint64_t now_ = 0;
  bool refuseNextStart_ = false;
  bool quit_ = false;
  bool keepFiring_ = false;
  std::function<void(SimDesktop&)> errorLoop_;
  bool loopRan_ = false;
  std::vector<std::function<void(SimDesktop&)>> script_;
  std::unique_ptr<SimWindow> window_;
  std::map<std::string, SimShape> shapes_;
  std::map<std::string, SimTrackBar> trackBars_;
  std::map<std::string, SimStaticText> staticTexts_;
  std::vector<std::unique_ptr<SimTimer>> timers_;  // kept after their peers go
  std::vector<std::string> errors_;
};

}  // namespace sim
