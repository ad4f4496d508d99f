#pragma once

// The one judge of the beat in the real-window tests. It rests on the
// program's own account (account.h), which no load can blur, and holds the
// screen to it loosely:
//
// - Armings, exactly: for 1000 ms until the first tick, which comes no
//   sooner than 1000 ms after the last of them; after it, the timer is
//   armed by the first tick for the slider's period, and then only where
//   the slider moved.
// - No tick before its place. Place k of an arming is the arming plus k
//   periods; the only tolerance is kClocksMs.
// - Every place has a tick, except where the kernel's count says deadlines
//   merged while a meter saw the program held, or (under Wine, whose timer
//   counts nothing) where a meter saw the program held at that place. A
//   tick comes within a loose bound of its place, unless the program was
//   held meanwhile, and the program never falls silent for longer.
// - The screen follows the program: each state it shows is one the program
//   had lit, in order; the lamps are never seen apart; and what it shows is
//   never further behind the program than a loose bound.
//
// The meters decide only whether a watch counts (HeldLongerThanAllowed).

#include <string>
#include <vector>

#include "tests/e2e/account.h"
#include "tests/e2e/lamps.h"
#include "tests/e2e/stall_meter.h"

namespace e2e {

// The program's stamps are taken before it arms and after a tick is due, so
// that places come out early and ticks late; what is left is the grain of
// the clocks (Wine's counter runs on CLOCK_MONOTONIC_RAW, its timers on
// CLOCK_MONOTONIC, which may be slewed by 0.05 %: 0.5 ms a second, so the
// tolerance grows by that rate with a place's distance from its arming).
inline constexpr double kClocksMs = 1;
inline constexpr double kClocksRate = 0.0005;

// Eventual bounds, loose on purpose: a busy machine delays a tick and its
// paint, but a fault keeps them back for good.
struct Bounds {
  // From a deadline to the tick that serves it. A second is three periods
  // at the starting pace; a timer that a loop starves, or a program that
  // stops serving it, falls behind by more in any watch of a few seconds.
  double servedWithinMs = 1000;
  // From the program's tick to the screen showing it (or a later state).
  // A quiet machine paints within 25 ms (a frame of the repaint throttle
  // and the way to the X server), emulated within 50; ten times that, less
  // than a period at the starting pace, so that a tick the program counted
  // but did not paint leaves the screen a tick out of step, and fails.
  double screenCatchesUpMs = 250;
  // Under Wine, whose timer counts nothing, from a place to its tick. A
  // quiet machine serves one within a few milliseconds, in the system's
  // loops too; a timer started anew in the middle of a gap, inside the
  // desktop's timer where no arming is told, stands half a period (150 ms
  // at the starting pace) off its places from then on, and fails.
  double tickLateMs = 100;
};
// The bounds of this run: where the program runs emulated (the 32-bit
// Wine harness says so in BEAT_WINE32_EMULATED=1) each tick costs it many
// times the processor time, so they are three times as long. The program
// then reports its lamps, which catch a tick not painted instead; a timer
// started anew inside the desktop's timer is then not caught.
Bounds BoundsOfThisRun();

// A watch during which a meter saw the machine held longer than this does
// not count, and is taken again, up to kWatchTries in all: held that long,
// a correct program's paint can fall behind by the screen's bound.
inline constexpr double kMostHeldMs = 200;
inline constexpr int kWatchTries = 3;

// A tick arms the timer at once, as it is served.
inline constexpr double kArmedByTickMs = 50;

// The faults of the beat timer's armings: for 1000 ms until the first tick,
// then one for each of `periods` in turn, the first by the first tick
// (before the second), each within kArmedByTickMs of the tick before it
// unless `heldUp` says the program was held in between.
std::vector<std::string> JudgeArmings(const Account& account, const std::vector<double>& periods,
                                      const std::vector<Stall>& heldUp = {});

// The faults of the ticks from `from` to `to`: none before its place, every
// place up to `to` less the bound has one, unless `heldUp` (the meters'
// hold-ups) covers it where the timer counts nothing; each within the
// bound of its place (under Wine, within tickLateMs unless a meter saw the
// program held meanwhile); and, where the program reports its lamps, they
// alternate, left lit then right.
std::vector<std::string> JudgeTicks(const Account& account, Clock::time_point from,
                                    Clock::time_point to, const std::vector<Stall>& heldUp,
                                    const Bounds& bounds = {});

// The faults of a watch of the screen (`screen`, the first reading first),
// whose last reading began at `lastReading`, against the account.
std::vector<std::string> JudgeScreen(const Account& account, const std::vector<Change>& screen,
                                     Clock::time_point lastReading, const Bounds& bounds = {});

// Whether a meter saw the machine hold one of its threads longer than
// kMostHeldMs from `from` to `to`.
bool HeldLongerThanAllowed(const std::vector<Stall>& heldUp, Clock::time_point from,
                           Clock::time_point to);

// The account in lines, times from `origin`, for a failure message.
std::string Describe(const Account& account, Clock::time_point origin);

}  // namespace e2e
