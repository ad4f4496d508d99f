// The judge of the beat on made-up accounts and screens: a correct beat,
// however late a busy machine serves and paints it, passes; each fault a
// program can have fails, and says what it is.

#include <gtest/gtest.h>
// After gtest: the X headers it includes define names gtest uses.
#include "tests/e2e/beat_judge.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using e2e::Account;
using e2e::Change;
using e2e::Clock;

// The hour keeps stamps before zero positive: At(-50) still lies 3599950 ms past the clock's
// epoch.
const Clock::time_point t0 = Clock::time_point{} + std::chrono::hours(1);
Clock::time_point At(double ms) {
  return t0 +
         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms));
}

// A program as it should be: armed for 1000 ms at 0, the first tick arms
// 301 ms, and every deadline is read `lateMs` after it, until `untilMs`.
// Linux's account (the kernel's counts) unless `underWine`.
Account Beat(double lateMs = 0.3, double untilMs = 5000, bool underWine = false) {
  // Places are counted from the arming, so lateness shifts the ticks without adding up. With the
  // defaults the arming is at 1000.35, ticks[1] at 1301.65, and the last, ticks[13], at 4913.65.
  // The cases below lean on this: ticks[k] is the tick of place k, and ticks[0] is the one that
  // ends the 1000 ms.
  Account a;
  a.counted = !underWine;
  a.armings.push_back({At(0), 1000});
  a.ticks.push_back({At(1000 + lateMs), 1, e2e::kLeftLit});
  a.armings.push_back({At(1000 + lateMs + 0.05), 301});
  const double armed = 1000 + lateMs + 0.05;
  for (int k = 1; armed + k * 301 + lateMs <= untilMs; ++k) {
    a.ticks.push_back({At(armed + k * 301 + lateMs), 1,
                       a.ticks.back().lamps == e2e::kLeftLit ? e2e::kRightLit : e2e::kLeftLit});
  }
  return a;
}

// The screen of `a` read every 10 ms from `fromMs`, each state shown
// `lagMs` after the program's tick.
std::vector<Change> Screen(const Account& a, double fromMs = 500, double untilMs = 5000,
                           double lagMs = 20) {
  // Each state that differs from the last gets one Change, bounded as a real poll would bound it:
  // from the start of the reading before to the end of the one that saw it. The first tick, at
  // 1000.3, shown 20 ms later, is first seen by the reading at 1030, so its change lies between
  // 1020 and 1032.
  std::vector<Change> changes;
  for (double t = fromMs; t < untilMs; t += 10) {
    e2e::Lamps shown = e2e::kDark;
    for (const e2e::Tick& tick : a.ticks) {
      // The ticks are in order of time, so the last one that passes is the state on show. A
      // negative lag lets the screen show a tick before the program has it.
      if (tick.at + std::chrono::milliseconds(static_cast<int>(lagMs)) <= At(t)) shown = tick.lamps;
    }
    if (changes.empty() || !(changes.back().lamps == shown)) {
      changes.push_back({At(changes.empty() ? t : t - 10), At(t + 2), shown});
    }
  }
  return changes;
}

// Beat() where the program was served late once: two reads fewer, the
// third standing for three deadlines.
Account Merged() {
  // The reads at places 3 and 4 go, and the one at 2505.65 answers for places 3, 4 and 5, due at
  // 1903.35, 2204.35 and 2505.35. The total of expirations stays what it was.
  Account a = Beat();
  a.ticks.erase(a.ticks.begin() + 3, a.ticks.begin() + 5);
  a.ticks[3].expirations = 3;
  // A read swaps the lamps once however many deadlines it stands for, so the lamps after the gap
  // must be dealt out again by index, even ones left lit.
  for (std::size_t i = 3; i < a.ticks.size(); ++i) {
    a.ticks[i].lamps = i % 2 ? e2e::kRightLit : e2e::kLeftLit;
  }
  return a;
}

// The judging sits in a function so that each case builds its own account and runs only when the
// loop reaches it.
struct Case {
  const char* what;
  std::function<std::vector<std::string>()> judge;
  const char* said;  // a part of the first fault, or nothing where none
};

// The judges' faults are joined in a fixed order: armings, ticks, screen. Only the first fault is
// compared with a case's text, so a case meant to show a tick or screen fault must have correct
// armings.
std::vector<std::string> All(const Account& a, const std::vector<Change>& screen,
                             const std::vector<double>& periods = {301},
                             const std::vector<e2e::Stall>& held = {}) {
  // The hold-ups are passed to JudgeTicks alone; the armings are judged here as if the program had
  // never been held.
  std::vector<std::string> faults = e2e::JudgeArmings(a, periods);
  for (auto& f : e2e::JudgeTicks(a, At(0), At(5000), held)) faults.push_back(f);
  // 4990 is where Screen() makes its last reading with its default end of 5000.
  for (auto& f : e2e::JudgeScreen(a, screen, screen.empty() ? At(0) : At(4990))) {
    faults.push_back(f);
  }
  return faults;
}

TEST(BeatJudge, PassesABeatServedLateAndFailsEachFault) {
  const Case cases[] = {
      {"a beat served and painted at once", [] { return All(Beat(), Screen(Beat())); }, nullptr},
      {"served 200 ms late, painted 200 ms after that",
       [] { return All(Beat(200), Screen(Beat(200), 500, 5000, 200)); }, nullptr},
      {"painted later than the screen's bound",
       [] { return All(Beat(), Screen(Beat(), 500, 5000, 300)); }, "no longer follows"},
      {"under Wine, served 60 ms late",
       [] { return All(Beat(60, 5000, true), Screen(Beat(60, 5000, true))); }, nullptr},
      {"deadlines merged where a meter saw the program held (counted)",
       [] {
         // The hold-up takes in place 4, at 2204.35, and ends before the read that stands for the
         // three deadlines.
         const Account a = Merged();
         return All(a, Screen(a), {301}, {{At(1950), At(2400)}});
       },
       nullptr},
      {"deadlines merged with no meter seeing the program held: late by itself",
       [] {
         // The same account as in the case before, so the missing hold-up alone turns a pass into
         // a fault.
         const Account a = Merged();
         return All(a, Screen(a));
       },
       "late by itself"},
      {"no account at all",
       [] {
         Account a;
         a.fault = "the program's report tells of no timer armed for 1000 ms";
         return All(a, {});
       },
       "no timer armed for 1000 ms"},
      {"no tick at all",
       [] {
         Account a = Beat();
         a.ticks.clear();
         // The second arming is the first tick's work, so it has to go along with the ticks.
         a.armings.resize(1);
         return e2e::JudgeArmings(a, {301});
       },
       "no tick"},
      {"the first tick at 400 ms",
       [] {
         Account a = Beat();
         a.ticks.front().at = At(400);
         // The arming moves with the tick and stays just after it, which leaves the early tick as
         // the fault to find.
         a.armings[1].at = At(400.1);
         return e2e::JudgeArmings(a, {301});
       },
       "before 1000 ms"},
      {"a period of 310 ms",
       [] {
         Account a = Beat();
         a.armings[1].periodMs = 310;
         return e2e::JudgeArmings(a, {301});
       },
       "armed for 310"},
      {"the timer armed anew at every tick",
       [] {
         Account a = Beat();
         for (std::size_t i = 1; i < a.ticks.size(); ++i) {
           a.armings.push_back({a.ticks[i].at + std::chrono::microseconds(50), 301});
         }
         return e2e::JudgeArmings(a, {301});
       },
       "armed only by the first tick"},
      {"the timer restarted on restore, between two ticks",
       [] {
         Account a = Beat();
         // 3150 lies between the ticks at 3107.65 and 3408.65, and `periods` holds one entry, so a
         // second arming for 301 ms has no place in it.
         a.armings.push_back({At(3150), 301});
         return All(a, Screen(a));
       },
       "armed only by the first tick"},
      {"the slider's period armed before the first tick",
       [] {
         Account a = Beat();
         // At 900 the arming stands before the first tick, at 1000.3, where only armings for 1000
         // ms are allowed.
         a.armings[1].at = At(900);
         return e2e::JudgeArmings(a, {301});
       },
       "armed for 301 ms, not 1000"},
      {"the slider's period armed by the second tick",
       [] {
         Account a = Beat();
         a.armings[1].at = a.ticks[1].at + std::chrono::microseconds(50);
         return e2e::JudgeArmings(a, {301});
       },
       "not by the first tick"},
      {"armed anew for 1000 ms before the first tick, which comes 1000 ms after that",
       [] {
         Account a = Beat();
         // The armings for 1000 ms are now at -40 and -20. The wait counts from the later one, so
         // the first tick may come from 980 on, and the one at 1000.3 is in order.
         a.armings.insert(a.armings.begin() + 1, {At(-20), 1000});
         a.armings.front().at = At(-40);
         return e2e::JudgeArmings(a, {301});
       },
       nullptr},
      {"the slider's period armed at the key, in the middle of a gap",
       [] {
         Account a = Beat();
         // The period is one that was asked for, but it is armed 150 ms after a tick, beyond the
         // 50 ms of kArmedByTickMs.
         a.armings.push_back({a.ticks[5].at + std::chrono::milliseconds(150), 1000});
         return e2e::JudgeArmings(a, {301, 1000});
       },
       "not by a tick"},
      {"a counted tick before its place",
       [] {
         Account a = Beat();
         // Ticks 1 to 3 account for three places, so a count of two here claims places 4 and 5 at
         // 2204.65, while place 5 is not due until 2505.35.
         a.ticks[4].expirations = 2;
         return e2e::JudgeTicks(a, At(0), At(5000), {});
       },
       "before it"},
      {"a beat at half the rate: every read stands for two deadlines",
       [] {
         Account a = Beat();
         // Every second read is dropped and the rest count two, so the counts add up and no place
         // is passed over. Place 1, due at 1301.35, is served at 1602.65: about 301 ms late, well
         // within servedWithinMs. What gives the beat away is that deadlines merge with no hold-up
         // to account for it.
         std::vector<e2e::Tick> half(a.ticks.begin(), a.ticks.begin() + 1);
         for (std::size_t i = 2; i < a.ticks.size(); i += 2) {
           half.push_back({a.ticks[i].at, 2, half.size() % 2 ? e2e::kRightLit : e2e::kLeftLit});
         }
         a.ticks = half;
         return All(a, Screen(a));
       },
       "late by itself"},
      {"the program falls silent",
       [] { return e2e::JudgeTicks(Beat(0.3, 3000), At(0), At(5000), {}); }, "fell silent"},
      {"under Wine, a place without a tick",
       [] {
         Account a = Beat(0.3, 5000, true);
         a.ticks.erase(a.ticks.begin() + 4);
         // The lamps are dealt out again so that they still alternate; otherwise the lamps would
         // be at fault as well as the empty place.
         for (std::size_t i = 4; i < a.ticks.size(); ++i) {
           a.ticks[i].lamps = i % 2 ? e2e::kRightLit : e2e::kLeftLit;
         }
         return e2e::JudgeTicks(a, At(0), At(5000), {});
       },
       "had no tick"},
      {"under Wine, a place without a tick where a meter saw the program held",
       [] {
         Account a = Beat(0.3, 5000, true);
         // Taken before the erase, after which index 4 is the next tick. The hold-up built from it
         // runs from 2199.65 to 2524.65, over the empty place at 2204.35.
         const Clock::time_point due = a.ticks[4].at;
         a.ticks.erase(a.ticks.begin() + 4);
         for (std::size_t i = 4; i < a.ticks.size(); ++i) {
           a.ticks[i].lamps = i % 2 ? e2e::kRightLit : e2e::kLeftLit;
         }
         const e2e::Stall held{due - std::chrono::milliseconds(5),
                               due + std::chrono::milliseconds(320)};
         return e2e::JudgeTicks(a, At(0), At(5000), {held});
       },
       nullptr},
      {"under Wine, the timer started anew in the middle of a gap, where no arming is told",
       [] {
         Account a = Beat(0.3, 5000, true);
         // 150 ms is more than tickLateMs allows and less than a period, so the ticks keep their
         // pace and order but stand half a gap off.
         for (std::size_t i = 6; i < a.ticks.size(); ++i) {
           a.ticks[i].at += std::chrono::milliseconds(150);
         }
         return e2e::JudgeTicks(a, At(0), At(5000), {});
       },
       "off the places"},
      {"under Wine, a tick 150 ms late where a meter saw the program held",
       [] {
         Account a = Beat(0.3, 5000, true);
         a.ticks[6].at += std::chrono::milliseconds(150);
         // One tick alone is late, at 2956.65 for a place at 2806.35, and the hold-up covers the
         // last 100 ms of that delay.
         const e2e::Stall held{a.ticks[6].at - std::chrono::milliseconds(100), a.ticks[6].at};
         return e2e::JudgeTicks(a, At(0), At(5000), {held});
       },
       nullptr},
      {"under Wine, two ticks on one place",
       [] {
         Account a = Beat(0.3, 5000, true);
         // The tick now comes at 2003.65, long before place 4 at 2204.35.
         a.ticks[4].at = a.ticks[3].at + std::chrono::milliseconds(100);
         return e2e::JudgeTicks(a, At(0), At(5000), {});
       },
       "before its place"},
      {"under Wine, ticks dropped while minimised (the lamps left as they were)",
       [] {
         Account a = Beat(0.3, 5000, true);
         // The times stay correct, so only the lamps can show the fault.
         for (std::size_t i = 5; i < a.ticks.size(); ++i) a.ticks[i].lamps = a.ticks[4].lamps;
         return e2e::JudgeTicks(a, At(0), At(5000), {});
       },
       "lit"},
      {"a window that stops painting",
       [] {
         std::vector<Change> screen = Screen(Beat(), 500, 2500);
         // The changes end by 2500 but the last reading is given as 4990: the screen was still
         // being read and stayed as it was.
         return e2e::JudgeScreen(Beat(), screen, At(4990));
       },
       "no longer follows the program"},
      {"the screen a state out of step with the program (ticks lost, counted)",
       [] {
         Account a = Beat();
         std::vector<Change> screen = Screen(a);
         // Change i shows tick i - 1, the first change being the dark start. Tick 5's change is
         // removed and the later ones are flipped, so tick 6's change shows right lit, as tick 5
         // should have. The lamps still alternate; only the match with the program's ticks is one
         // state behind.
         for (std::size_t i = 6; i < screen.size(); ++i) {
           screen[i].lamps = screen[i].lamps == e2e::kLeftLit ? e2e::kRightLit : e2e::kLeftLit;
         }
         screen.erase(screen.begin() + 6);
         return e2e::JudgeScreen(a, screen, At(4990));
       },
       "no longer follows"},
      {"the lamps seen apart: both dark after a tick",
       [] {
         std::vector<Change> screen = Screen(Beat());
         // Both times are those of the change it precedes, which keeps the changes in order of
         // time.
         screen.insert(screen.begin() + 5, {screen[5].earliest, screen[5].earliest, e2e::kDark});
         return e2e::JudgeScreen(Beat(), screen, At(4990));
       },
       "seen apart"},
      {"the lamps seen apart: both lit",
       [] {
         std::vector<Change> screen = Screen(Beat());
         screen[5].lamps = {e2e::Lamp::Red, e2e::Lamp::Green};
         return e2e::JudgeScreen(Beat(), screen, At(4990));
       },
       "seen apart"},
      {"the screen ahead of the program",
       [] { return e2e::JudgeScreen(Beat(), Screen(Beat(), 500, 5000, -50), At(4990)); },
       "had not lit by then"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> faults = c.judge();
    if (!c.said) {
      // The text after << is evaluated only when the check fails, so front() is not called on an
      // empty list.
      EXPECT_TRUE(faults.empty()) << c.what << ": " << faults.front();
      continue;
    }
    // This one must end the test, since the next line reads the first fault.
    ASSERT_FALSE(faults.empty()) << c.what;
    EXPECT_NE(faults.front().find(c.said), std::string::npos) << c.what << ": " << faults.front();
  }

  // The meters: a watch counts unless a meter's thread was held longer than
  // allowed within it; hold-ups of different threads that follow one
  // another are not one.
  const e2e::Stall a{At(100), At(250)}, b{At(251), At(450)}, c{At(500), At(750)};
  // 150 and 199 ms, each under the 200 allowed, though together they span 350 ms.
  EXPECT_FALSE(e2e::HeldLongerThanAllowed({a, b}, At(0), At(1000)));
  EXPECT_TRUE(e2e::HeldLongerThanAllowed({a, c}, At(0), At(1000)));
  // Only the part within the span counts: of the 250 ms, 150 lie after 600.
  EXPECT_FALSE(e2e::HeldLongerThanAllowed({c}, At(600), At(1000)));
}

// The account as the program's reports tell it, read from its output.
TEST(BeatJudge, ReadsTheProgramsAccountAndOnlyIt) {
  const auto ns = [](double ms) {
    return std::to_string(
        std::chrono::duration_cast<std::chrono::nanoseconds>(At(ms).time_since_epoch()).count());
  };
  const auto linuxArmed = [&](double ms, int period, int timer) {
    return "beat-test: timer started at CLOCK_MONOTONIC " + ns(ms) + " ns, period " +
           std::to_string(period) + " ms, timer " + std::to_string(timer) + "\n";
  };
  const auto linuxRead = [&](double ms, int count, int timer) {
    return "beat-test: timer read at CLOCK_MONOTONIC " + ns(ms) + " ns, expirations " +
           std::to_string(count) + ", timer " + std::to_string(timer) + "\n";
  };
  // Timers 6 and 7 are both armed for 1000 ms and their lines are mixed, so the account has to be
  // sorted by timer number. A line of other output stands among them.
  const std::string beat = linuxArmed(0, 1000, 6) + linuxArmed(5, 1000, 7) + linuxRead(1000, 1, 6) +
                           linuxArmed(1000.1, 301, 6) + linuxRead(1005, 1, 7) +
                           linuxRead(1301.2, 2, 6) + "QStandardPaths: a notice\n";
  // The last line has no line end, so it is passed over as unfinished. The faults below hold a
  // complete line that cannot be read, which is a fault.
  const e2e::Account a =
      e2e::ReadAccount(beat + "beat-test: timer read at CLOCK_MONO", At(-1), At(9000));
  ASSERT_EQ(a.fault, "");
  EXPECT_TRUE(a.counted);
  ASSERT_EQ(a.armings.size(), 2U) << "another timer's armings are not the beat's";
  EXPECT_EQ(a.armings[1].periodMs, 301);
  ASSERT_EQ(a.ticks.size(), 2U) << "another timer's reads, and a line still being written, are not";
  EXPECT_EQ(a.ticks[1].expirations, 2U);
  EXPECT_EQ(a.ticks[0].lamps, e2e::kLeftLit);
  // The second read counted two deadlines and still swaps the lamps once.
  EXPECT_EQ(a.ticks[1].lamps, e2e::kRightLit) << "each tick lights the other lamp";

  // Each output has one thing wrong; the stamp at -50 is earlier than the start given as At(-1).
  const struct {
    const char* what;
    std::string output;
    const char* said;
  } faults[] = {
      {"no timer armed for 1000 ms", linuxArmed(0, 400, 6) + linuxRead(400, 1, 6),
       "no timer armed for 1000 ms"},
      {"a line of the report that cannot be read",
       linuxArmed(0, 1000, 6) + "beat-test: timer read at CLOCK_MONOTONIC soon\n", "cannot read"},
      {"a stamp from before the program started", linuxArmed(-50, 1000, 6),
       "its clock is not the test's"},
  };
  for (const auto& f : faults) {
    const e2e::Account bad = e2e::ReadAccount(f.output, At(-1), At(9000));
    EXPECT_NE(bad.fault.find(f.said), std::string::npos) << f.what << ": " << bad.fault;
  }
}

}  // namespace
