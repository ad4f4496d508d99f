#pragma once

#include <chrono>
#include <optional>

namespace ui {

// Paces the announcements of a state that can change far faster than anyone
// can follow: a lamp at a 1 ms beat changes a thousand times a second, and
// a screen reader that spoke each change would only ever be behind. The
// first change is announced at once; after an announcement, changes wait
// for the rest of the interval and are announced together when it ends, so
// the last state is always announced, at most an interval late.
class ChangePacer {
 public:
  using Clock = std::chrono::steady_clock;

  // At most four announcements a second: the starting pace (a change every
  // 301 ms) is heard whole, and a faster beat at a pace a listener can
  // follow.
  static constexpr Clock::duration kAnnouncementInterval = std::chrono::milliseconds(250);

  explicit ChangePacer(Clock::duration interval) : interval_(interval) {}

  // A change at `now`: true when it is to be announced at once (and then
  // Announced); otherwise it is put off until Due().
  bool Changed(Clock::time_point now);
  // When the change put off is to be announced, if one is.
  std::optional<Clock::time_point> Due() const;
  // The state was announced at `now`.
  void Announced(Clock::time_point now);

 private:
  Clock::duration interval_;
  std::optional<Clock::time_point> last_;  // the last announcement
  bool waiting_ = false;                   // a change waits for the interval's end
};

}  // namespace ui
