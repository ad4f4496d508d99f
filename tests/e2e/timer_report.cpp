#include "tests/e2e/timer_report.h"

#include <time.h>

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

// How far CLOCK_MONOTONIC stands ahead of CLOCK_MONOTONIC_RAW now. The two
// run apart only as fast as the system's time is slewed (at most 0.05 %),
// so over the seconds of a test this holds to a fraction of a millisecond.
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

}  // namespace

std::map<std::string, std::string> PreloadEnvironment(const std::string& library) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  return {{"LD_PRELOAD", library},
          {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}};
}

TimerStart FirstTimerStart(const std::string& output, Clock::time_point started,
                           Clock::time_point read) {
  // libstdc++'s steady clock is CLOCK_MONOTONIC, in nanoseconds. Wine's
  // performance counter is CLOCK_MONOTONIC_RAW, in 100 ns steps.
  static const std::regex onLinux(R"(beat-test: timer started at CLOCK_MONOTONIC (\d+) ns)");
  static const std::regex underWine(
      R"(beat-test: timer started at QueryPerformanceCounter (\d+) of (\d+) a second)");
  std::smatch found;
  long long monotonic = 0;
  if (std::regex_search(output, found, onLinux)) {
    monotonic = std::stoll(found[1]);
  } else if (std::regex_search(output, found, underWine)) {
    const long long counter = std::stoll(found[1]);
    const long long frequency = std::stoll(found[2]);
    if (frequency <= 0 || frequency > 1'000'000'000) {
      return {std::nullopt, "the program reported a counter of " + found[2].str() + " a second"};
    }
    const long long raw =
        counter / frequency * 1'000'000'000 + counter % frequency * 1'000'000'000 / frequency;
    monotonic = raw + MonotonicAheadOfRaw();
  } else {
    return {std::nullopt, "the program's output reports no timer start"};
  }
  const Clock::time_point at{std::chrono::nanoseconds(monotonic)};
  if (at < started || at > read) {
    std::ostringstream why;
    why << "the reported timer start lies "
        << std::chrono::duration<double, std::milli>(at - started).count()
        << " ms after the program's start and "
        << std::chrono::duration<double, std::milli>(read - started).count()
        << " ms passed before its output was read: its clock is not the test's";
    return {std::nullopt, why.str()};
  }
  return {at, ""};
}

std::vector<std::string> FirstPeriodFaults(const Beat& beat, const Grid& grid,
                                           Clock::time_point timerStart,
                                           const Allowance& allowance) {
  constexpr double kFirstPeriodMs = 1000;
  const auto ms = [](Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
  };
  std::vector<std::string> faults;
  if (beat.ticks.empty()) return {"no tick was seen"};
  std::ostringstream why;
  if (const double grid0 = ms(grid.origin - timerStart); grid0 < kFirstPeriodMs) {
    why << "the first period was shorter than " << kFirstPeriodMs << " ms: the ticks' grid starts "
        << grid0 << " ms after the timer's start, at the latest";
    faults.push_back(why.str());
  }
  const double first = ms(beat.ticks.front().earliest - timerStart);
  if (first > kFirstPeriodMs + allowance.lagMs + allowance.mostLateMs) {
    why.str("");
    why << "the first tick came late: it was not on the screen until " << first
        << " ms after the timer's start";
    faults.push_back(why.str());
  }
  return faults;
}

}  // namespace e2e
