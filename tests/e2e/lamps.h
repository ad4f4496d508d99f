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

#include "tests/e2e/stall_meter.h"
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
// The same, until `enough` says that the changes seen so far are enough.
std::vector<Change> Watch(const std::function<std::optional<Lamps>()>& read,
                          std::chrono::milliseconds duration, std::chrono::milliseconds pause,
                          const std::function<bool(const std::vector<Change>&)>& enough);

// What a series of changes says about the beat.
struct Beat {
  // The ticks seen happening (a lit state seen after another state), in order.
  std::vector<Change> ticks;
  // The end of the reading the ticks are seen after: a tick served while it
  // was taken may already be in it, and then shows as no change.
  std::optional<Clock::time_point> watchedFrom;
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

// A machine busy with other work can hold a tick back on its way to the
// screen: the program, its display server or the test that reads the screen
// may wait for a core. Such a tick comes late once, and the next is on time
// again, as the timer keeps its grid. Hold-ups of the whole machine, or of
// a processor, the meter beside the test sees (StallMeter), and a tick is
// judged from the end of those after its place (or, where the program tells
// of every tick, less all the time held since its place). For what it
// cannot see (one thread waiting for a core while its threads ran) a few
// ticks may be seen later than the lag allows: at most one in five of the
// ticks checked, and one in any case, each by no more than kMostLateMs
// beyond the lag. A wrong period is not one late tick but a drift that
// grows with every tick (9 ms a tick for 310 ms against 301), so it makes
// more of them late, and a timer started anew stands off the grid with
// every tick after it.
// 100 ms, because a timer started anew in the middle of a gap (150 ms off
// the grid) must still stand out beyond the lag (25 ms) and this; and one
// tick in five, because a 310 ms period makes most ticks of a watch of a
// few seconds late, while load holds back one now and then.
inline constexpr double kMostLateMs = 100;
std::size_t LateTicksAllowed(std::size_t ticks);

// How late after its place a tick may reach the screen: by `lagMs`, and a
// few ticks (LateTicksAllowed) by up to `mostLateMs` more.
struct Allowance {
  double lagMs = kLagToXServerMs;
  double mostLateMs = kMostLateMs;
  // The hold-ups the meters saw in this run so far: a tick is not late by
  // the time the machine (or Wine's server) was held after its place, the
  // ticks of a backlog after a long hold-up are not judged, and where the
  // machine's own meter saw it held from one place past the next, the timer
  // made one tick of the two.
  std::vector<Stall> holdUps = {};
};

// The allowance of a test, with the hold-ups this process's meter saw so
// far (MachineStalls): the usual one, or `emulated`, when one is given,
// where the program runs emulated, as the 32-bit Wine harness says in the
// environment (BEAT_WINE32_EMULATED=1). Each tick then costs the program
// many times the processor time, and the system's own code that a tick may
// have to wait for runs emulated too, so a busy machine holds ticks back
// further on their way to the screen.
Allowance TickAllowance(const std::optional<Allowance>& emulated);

// The ticks of one or more watches, in order, with unwatched time between
// them, laid on one grid of `periodMs`. The first tick of each later watch
// counts at the place its time gives on the grid of the ticks before.
struct Grid {
  // Why the ticks do not lie on the grid, or nothing.
  std::optional<std::string> fault;
  // The grid's place of the first tick: the latest it can be, for no tick
  // can reach the screen before its place, however busy the machine. Later
  // it may not be; earlier by up to the lag and the readings' spans.
  Clock::time_point origin;
  // Ticks were seen, but every one in the backlog of a long hold-up: none
  // could be judged (the fault says so too).
  bool allInABacklog = false;
};

// Fits the grid: each tick reached the screen no earlier than its place and
// no more than the allowance's lag after it, but for the late ticks it
// allows. The
// spans of the changes are the grain: a period off by less than they allow
// passes (300 ms for 301 does, over a watch of a few seconds); the exact
// period is the virtual-clock tests' to check. The ticks of each later
// watch must light the lamps their places say: a tick that went missing
// while no one watched leaves them one tick out of step.
// `everyTickTold`: the watch is the program's own account of every tick,
// stamped just before it is served, whose lamps alternate by themselves,
// so the lamps are not compared with the places; instead each tick stands
// on the last place at or before it (give or take the clocks' drift) on
// the grid most of them are on time on, and a place may have no tick of
// its own only where the machine was held from it past the next, it fell
// in a long hold-up's backlog, or its tick came late enough to make one
// with the next (judged as a late tick); no two ticks share one. A tick's
// lateness then excuses all the hold-ups since its place.
Grid FitGrid(const std::vector<Beat>& watches, double periodMs, const Allowance& allowance,
             bool everyTickTold = false);
inline std::optional<std::string> OffGrid(const std::vector<Beat>& watches, double periodMs,
                                          const Allowance& allowance) {
  return FitGrid(watches, periodMs, allowance).fault;
}
inline std::optional<std::string> OffGrid(const Beat& beat, double periodMs,
                                          const Allowance& allowance) {
  return OffGrid(std::vector<Beat>{beat}, periodMs, allowance);
}

// How long the allowance's hold-ups took from `from` to `to`, in ms,
// overlaps counted once.
double HeldMs(const Allowance& allowance, Clock::time_point from, Clock::time_point to);
// How many whole periods of `periodMs` the allowance's hold-ups took from
// `from` to `to`: ticks that many fewer may come in a watch of that span.
std::size_t PlacesHeld(const Allowance& allowance, Clock::time_point from, Clock::time_point to,
                       double periodMs);

// The first moment after `after` that lies halfway between two places of
// the grid: the furthest from any tick. What the test does there (minimise,
// restore) falls between two ticks even when it takes a while to happen.
Clock::time_point MidGap(const Grid& grid, double periodMs, Clock::time_point after);

// The faults, and each reading, in lines for a failure message.
std::string Report(const std::vector<Change>& changes, const Beat& beat, Clock::time_point origin);

}  // namespace e2e
