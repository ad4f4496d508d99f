#include "tests/e2e/timer_report.h"

#include "tests/e2e/hold_up_spans.h"
#include "tests/e2e/program_beat.h"

#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <sstream>

namespace e2e {

namespace {

long long Nanoseconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// Why a stamp of the program's cannot be on the test's clock: it lies
// outside the run, from `started`, taken before the program started, to
// `read`, taken once its output was read; empty where it lies inside.
std::string OutsideTheRun(Clock::time_point at, Clock::time_point started, Clock::time_point read,
                          const char* what) {
  if (at >= started && at <= read) return "";
  std::ostringstream why;
  why << "a reported " << what << " lies "
      << std::chrono::duration<double, std::milli>(at - started).count()
      << " ms after the program's start and "
      << std::chrono::duration<double, std::milli>(read - started).count()
      << " ms had passed once its output was read: its clock is not the test's";
  return why.str();
}

// The lines of `output` the program has finished: the last may still be
// being written, and cut short it could read as another number.
std::string WholeLines(const std::string& output) {
  return output.substr(0, output.rfind('\n') + 1);
}

}  // namespace

// How far CLOCK_MONOTONIC stands ahead of CLOCK_MONOTONIC_RAW now. The two
// run apart only as fast as the system's time is slewed: at most 0.05 %,
// 2.5 ms over the 5 s between a timer's start and the reading of it, and
// far less where no time service slews the clock.
long long MonotonicAheadOfRaw() {
  long long best = 0, narrowest = -1;
  for (int i = 0; i < 5; ++i) {
    const long long before = Nanoseconds(CLOCK_MONOTONIC);
    const long long raw = Nanoseconds(CLOCK_MONOTONIC_RAW);
    const long long after = Nanoseconds(CLOCK_MONOTONIC);
    if (narrowest < 0 || after - before < narrowest) {
      narrowest = after - before;
      best = (before + after) / 2 - raw;
    }
  }
  return best;
}

std::optional<Clock::time_point> WineCounterOnTestsClock(long long counter, long long frequency,
                                                         long long rawAhead) {
  constexpr long long kBillion = 1'000'000'000;
  if (frequency <= 0 || frequency > kBillion || counter < 0 || counter / frequency > kBillion) {
    return std::nullopt;
  }
  return Clock::time_point{std::chrono::nanoseconds(
      counter / frequency * kBillion + counter % frequency * kBillion / frequency + rawAhead)};
}

std::map<std::string, std::string> PreloadEnvironment(const std::string& library) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  return {{"LD_PRELOAD", library},
          {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}};
}

TimerReport ReadTimerReport(const std::string& output, Clock::time_point started,
                            Clock::time_point read) {
  // libstdc++'s steady clock is CLOCK_MONOTONIC, in nanoseconds. Wine's
  // performance counter is CLOCK_MONOTONIC_RAW, in 100 ns steps.
  static const std::regex onLinux(
      R"(beat-test: timer started at CLOCK_MONOTONIC (\d{1,18}) ns, period (\d{1,9}) ms, timer (\d{1,9})\r?$)");
  static const std::regex underWine(
      R"(beat-test: timer started at QueryPerformanceCounter (\d{1,18}) of (\d{1,18}) a second, period (\d{1,9}) ms, timer (\d{1,9})\r?$)");
  const long long rawAhead = MonotonicAheadOfRaw();
  std::vector<TimerArming> armings;
  std::istringstream lines(WholeLines(output));
  for (std::string line; std::getline(lines, line);) {
    std::smatch found;
    long long monotonic = 0;
    double period = 0;
    std::string timer;
    if (std::regex_search(line, found, onLinux)) {
      monotonic = std::stoll(found[1]);
      period = std::stod(found[2]);
      timer = found[3];
    } else if (std::regex_search(line, found, underWine)) {
      const long long counter = std::stoll(found[1]);
      const long long frequency = std::stoll(found[2]);
      if (frequency <= 0 || frequency > 1'000'000'000) {
        return {std::nullopt, "the program reported a counter of " + found[2].str() + " a second"};
      }
      const auto at = WineCounterOnTestsClock(counter, frequency, rawAhead);
      if (!at) return {std::nullopt, "the program reported a stamp out of range: " + line};
      monotonic = at->time_since_epoch().count();
      period = std::stod(found[3]);
      timer = found[4];
    } else {
      continue;
    }
    const Clock::time_point at{std::chrono::nanoseconds(monotonic)};
    if (std::string why = OutsideTheRun(at, started, read, "timer start"); !why.empty()) {
      return {std::nullopt, why};
    }
    armings.push_back({at, period, timer});
  }
  const auto firstArming = std::find_if(armings.begin(), armings.end(),
                                        [](const TimerArming& a) { return a.periodMs == 1000; });
  if (firstArming != armings.end()) {
    FirstPeriod first{firstArming->at, std::nullopt};
    for (auto later = firstArming + 1; later != armings.end(); ++later) {
      if (later->timer != firstArming->timer) continue;  // another of the program's timers
      if (!first.firstTick) {
        first.firstTick = *later;
      } else {
        first.armedAgain.push_back(later->at);
      }
    }
    return {first, ""};
  }
  return {std::nullopt, "the program's output reports no timer armed for 1000 ms"};
}

ProgramTicks ReadProgramTicks(const std::string& output, Clock::time_point started,
                              Clock::time_point read) {
  static const std::regex tick(
      R"(beat-test: tick at QueryPerformanceCounter (\d{1,18}) of (\d{1,18}) a second, lamps ([0-9a-f]{1,8}) ([0-9a-f]{1,8})\r?$)");
  // The program's colours are 0x00BBGGRR.
  const auto lamp = [](const std::string& colour) {
    const unsigned long bgr = std::stoul(colour, nullptr, 16);
    return Classify(Rgb{static_cast<int>(bgr & 0xff), static_cast<int>((bgr >> 8) & 0xff),
                        static_cast<int>((bgr >> 16) & 0xff)});
  };
  const long long rawAhead = MonotonicAheadOfRaw();
  ProgramTicks ticks;
  std::istringstream lines(WholeLines(output));
  for (std::string line; std::getline(lines, line);) {
    std::smatch found;
    if (!std::regex_search(line, found, tick)) continue;
    const auto at = WineCounterOnTestsClock(std::stoll(found[1]), std::stoll(found[2]), rawAhead);
    if (!at) return {{}, "the program reported a tick out of range: " + line};
    if (std::string why = OutsideTheRun(*at, started, read, "tick"); !why.empty()) {
      return {{}, why};
    }
    ticks.ticks.push_back({*at, *at, Lamps{lamp(found[3]), lamp(found[4])}});
  }
  // A tick served inside another's (a box it opens runs a loop) is told
  // before the outer one's line.
  std::stable_sort(ticks.ticks.begin(), ticks.ticks.end(),
                   [](const Change& a, const Change& b) { return a.earliest < b.earliest; });
  return ticks;
}

std::vector<std::string> FirstPeriodFaults(const FirstPeriod& first, const Allowance& allowance) {
  constexpr double kFirstPeriodMs = 1000;
  if (!first.firstTick) return {"the program reports no first tick"};
  const double period =
      std::chrono::duration<double, std::milli>(first.firstTick->at - first.armed).count();
  const double held = HeldMs(allowance, first.armed, first.firstTick->at);
  std::ostringstream why;
  if (period < kFirstPeriodMs) {
    why << "the first period was shorter than " << kFirstPeriodMs
        << " ms: the program's first tick came " << period << " ms after it armed its timer";
  } else if (period - held > kFirstPeriodMs + kFirstTickLateMs) {
    why << "the first tick came late: the program's first tick came " << period
        << " ms after it armed its timer, while the machine was held " << held << " ms of it";
  }
  std::vector<std::string> faults;
  if (!why.str().empty()) faults.push_back(why.str());
  if (first.firstTick->periodMs != kStartingPeriodMs) {
    std::ostringstream armed;
    armed << "the first tick armed the timer for " << first.firstTick->periodMs
          << " ms, not the slider's " << kStartingPeriodMs << " ms";
    faults.push_back(armed.str());
  }
  return faults;
}

std::vector<std::string> FirstTickOnScreenFaults(const Beat& beat, const Grid& grid,
                                                 Clock::time_point armed,
                                                 const Allowance& allowance) {
  constexpr double kFirstPeriodMs = 1000;
  const auto ms = [](Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
  };
  if (beat.ticks.empty()) return {"no tick was seen"};
  std::vector<std::string> faults;
  std::ostringstream why;
  if (const double grid0 = ms(grid.origin - armed); !grid.fault && grid0 < kFirstPeriodMs) {
    why << "the first period was shorter than " << kFirstPeriodMs << " ms: the ticks' grid starts "
        << grid0 << " ms after the timer's start, at the latest";
    faults.push_back(why.str());
  } else if (const double shown = ms(beat.ticks.front().latest - armed); shown < kFirstPeriodMs) {
    // Whatever the grid (its first ticks may have been a backlog): no tick
    // is on the screen before its place.
    std::ostringstream early;
    early << "the first period was shorter than " << kFirstPeriodMs
          << " ms: the first tick was on the screen " << shown << " ms after the timer's start";
    faults.push_back(early.str());
  }
  const double first = ms(beat.ticks.front().earliest - armed);
  const double held = HeldMs(allowance, armed, beat.ticks.front().earliest);
  if (first - held > kFirstPeriodMs + allowance.lagMs + kFirstTickLateMs) {
    why.str("");
    why << "the first tick came late: it was not on the screen until " << first
        << " ms after the timer's start, while the machine was held " << held << " ms of it";
    faults.push_back(why.str());
  }
  return faults;
}

FirstWatch CheckFirstWatch(const std::vector<Change>& changes, Clock::time_point started,
                           Clock::time_point shown, const TimerReport* report,
                           const Allowance& allowance, const std::vector<Change>* programTicks,
                           std::optional<Clock::time_point> watchedUntil) {
  using namespace std::chrono_literals;
  const bool armedKnown = report && report->first;
  const Clock::time_point firstTickAtTheSoonest =
      (armedKnown ? report->first->armed : started) + 1s;
  const bool fromStart = !changes.empty() && changes.front().latest < firstTickAtTheSoonest;
  FirstWatch watch;
  watch.beat = fromStart ? ReadBeatFromStart(changes) : ReadBeat(changes);
  watch.faults = watch.beat.faults;
  if (watch.beat.ticks.empty()) {
    watch.faults.push_back("no tick was seen");
    return watch;
  }
  if (programTicks && !programTicks->empty()) {
    // Its first tick's timing is the report's to judge; from there on, the
    // program's own ticks and what the screen made of them.
    const ProgramBeat judged =
        JudgeByTheProgram(*programTicks, watch.beat, kStartingPeriodMs, allowance,
                          changes.front().earliest, watchedUntil.value_or(changes.back().latest));
    watch.grid = judged.grid;
    watch.faults.insert(watch.faults.end(), judged.faults.begin(), judged.faults.end());
    if (!(programTicks->front().lamps == kLeftLit)) {
      watch.faults.push_back("the program's first tick lit " +
                             Describe(programTicks->front().lamps));
    }
  } else {
    if (programTicks) watch.faults.push_back("the program reported no tick");
    watch.grid = FitGrid({watch.beat}, kStartingPeriodMs, allowance);
    // Where a long hold-up's backlog took every tick, nothing is judged by
    // the grid: the caller's count of ticks, less those held, is all there
    // is.
    if (watch.grid.fault && !watch.grid.allInABacklog) watch.faults.push_back(*watch.grid.fault);
  }
  const auto append = [&watch](const std::vector<std::string>& more) {
    watch.faults.insert(watch.faults.end(), more.begin(), more.end());
  };
  if (report) {
    if (!report->first) {
      watch.faults.push_back(report->why);
      return watch;
    }
    if (report->first->armed > shown) {
      watch.faults.push_back("the timer was armed after the window was shown");
    }
    append(FirstPeriodFaults(*report->first, allowance));
    // Nothing moves the slider in the watch, so every tick sets the period
    // the timer has: none may start it anew (the beat would slip each time
    // by as long as the tick was served late).
    const Clock::time_point end = watchedUntil.value_or(changes.back().latest);
    const std::vector<Clock::time_point>& again = report->first->armedAgain;
    const auto inTheWatch = std::count_if(again.begin(), again.end(),
                                          [end](Clock::time_point at) { return at <= end; });
    if (inTheWatch > 0) {
      std::ostringstream why;
      why << "the timer was started anew " << inTheWatch
          << " times since the first tick, though the period stayed the same, first "
          << Ms(again.front() - report->first->armed) << " ms after its start";
      watch.faults.push_back(why.str());
    }
    if (fromStart) {
      append(FirstTickOnScreenFaults(watch.beat, watch.grid, report->first->armed, allowance));
    }
  } else if (fromStart && watch.beat.ticks.front().latest - started < 1s) {
    watch.faults.push_back("the first period was shorter than 1000 ms after the program's start");
  }
  return watch;
}

}  // namespace e2e
