#pragma once

// The hold-ups the meters saw (StallMeter), as the checks of a beat ask
// about them: when the machine ran again after a tick's place, the spans in
// which it was held, and how long.

#include <chrono>
#include <string>
#include <vector>

#include "tests/e2e/stall_meter.h"

namespace e2e {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}
inline Clock::duration ToDuration(double ms) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms));
}

// The hold-ups, in the order they began.
class HoldUps {
 public:
  HoldUps(std::vector<Stall> stalls, double lagMs);

  // Only those of the machine's own meter.
  HoldUps MachinesOwn() const;

  // When the machine was running again after `due`: a hold-up that began
  // before the tick was on the screen (by `due` and the lag) and ended after
  // `due` puts it off to its end, and so does one that overlaps it or
  // follows it at once (within the meter's grain); one that follows a
  // while later does not, or a stream of short ones would excuse anything.
  Clock::time_point ResumedAfter(Clock::time_point due) const;

  // The spans in which the machine was held: hold-ups that overlap or
  // follow at once taken as one; those of at least `minMs`.
  std::vector<Stall> Spans(double minMs) const;

  // How long the machine was held from `from` to `to`, in ms, overlaps
  // counted once.
  double HeldMs(Clock::time_point from, Clock::time_point to) const;

  // The longest hold-up that overlapped `from` to `to`, in ms.
  double LongestBetween(Clock::time_point from, Clock::time_point to) const;

  // "the meters saw N hold-ups, the longest X ms", for a failure message.
  std::string Summary() const;

  // The meters' grain: a hold-up that begins within it of another's end is
  // the same hold-up.
  static constexpr Clock::duration kGrain = std::chrono::milliseconds(3);

 private:
  Clock::duration lag_;
  std::vector<Stall> stalls_;
};

}  // namespace e2e
