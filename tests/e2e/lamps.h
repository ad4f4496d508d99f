#pragma once

// The two lamps as the tests and the benchmark read them off a screen: the
// colour each shows, the changes a series of readings saw, and whether the
// changes are the beat: both lamps black until the first tick, then left red
// and right green in turn, one lamp lit at a time.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// Reads the lamps with `read` until `duration` has passed, or until it has
// seen `enough` states, pausing `pause` between readings, and returns every
// change seen, the first reading first (its span begins with it). A reading
// for which `read` gives nothing (it could not read) is left out.
std::vector<Change> Watch(const std::function<std::optional<Lamps>()>& read,
                          std::chrono::milliseconds duration,
                          std::chrono::milliseconds pause = std::chrono::milliseconds(0),
                          std::size_t enough = SIZE_MAX);

// What a series of changes says about the beat.
struct Beat {
  // The ticks seen happening (a lit state seen after another state), in order.
  std::vector<Change> ticks;
  // Everything that was not the beat, in words; empty when all was.
  std::vector<std::string> faults;
};

// Checks that the lamps alternate, left lit and right lit in turn and
// nothing else, after the state the watch began in.
Beat ReadBeat(const std::vector<Change>& changes);

// Checks the start as well: at least one reading of both lamps black and
// nothing else before the first tick, which lights the left lamp; then as
// ReadBeat. The first tick is then `ticks.front()`.
Beat ReadBeatFromStart(const std::vector<Change>& changes);

// The gaps between consecutive ticks, in milliseconds: the middle of what
// each can have been.
std::vector<double> Gaps(const Beat& beat);

// How much later one tick may reach an X server's screen than another,
// after its place on the timer's grid: the repaint throttle may put its
// paint off to the next frame (16 ms at 60 Hz), and the picture then takes a
// few more milliseconds to reach the X server (under Wine, whose flush of
// the window's picture is the slowest, up to 7 ms was seen).
inline constexpr double kLagToXServerMs = 25;

// Whether the ticks can all lie on one grid, first + n x `periodMs`, each
// reaching the screen no more than `lagMs` after its place on it. Says why
// not, or nothing. The spans of the changes are the grain: a period off by
// less than they allow passes (300 ms for 301 does, over a watch of a few
// seconds); the exact period is the virtual-clock tests' to check.
std::optional<std::string> OffGrid(const Beat& beat, double periodMs, double lagMs);
// The same for the ticks of several watches, in order, with unwatched time
// between them: the first tick of each later watch counts at the grid place
// nearest its time, and must light the lamp that place says.
std::optional<std::string> OffGrid(const std::vector<Beat>& watches, double periodMs, double lagMs);

// The faults, and each reading, in lines for a failure message.
std::string Report(const std::vector<Change>& changes, const Beat& beat, Clock::time_point origin);

}  // namespace e2e
