#pragma once

// The two lamps as the tests read them off a screen: the colour each shows,
// and the states of the beat: both lamps black until the first tick, then
// left red and right green in turn, one lamp lit at a time.

#include <chrono>
#include <string>

#include "tests/e2e/x_display.h"

namespace e2e {

using Clock = std::chrono::steady_clock;

enum class Lamp { Black, Red, Green, Other };
Lamp Classify(const Rgb& colour);

struct Lamps {
  Lamp left = Lamp::Other;
  Lamp right = Lamp::Other;
  friend bool operator==(const Lamps&, const Lamps&) = default;
};
std::string Describe(const Lamps& lamps);

inline constexpr Lamps kDark{Lamp::Black, Lamp::Black};
inline constexpr Lamps kLeftLit{Lamp::Red, Lamp::Black};
inline constexpr Lamps kRightLit{Lamp::Black, Lamp::Green};

// A state of the lamps seen while watching them, and the span in which it
// came: from the start of the last reading that did not show it to the end
// of the first that did. A reading takes time, so only that span is sure.
struct Change {
  Clock::time_point earliest;
  Clock::time_point latest;
  Lamps lamps;
};

}  // namespace e2e
