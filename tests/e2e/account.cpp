#include "tests/e2e/account.h"

#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <regex>
#include <sstream>

namespace e2e {

namespace {

Account Failed(std::string why) {
  Account account;
  account.fault = std::move(why);
  return account;
}

long long Nanoseconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// One line of the account, whichever timer it is of.
struct Line {
  enum Kind { kArmed, kTick } kind;
  Clock::time_point at;
  std::string timer;  // empty where the line names none (Wine's ticks)
  double periodMs = 0;
  std::uint64_t expirations = 1;
  std::optional<Lamps> lamps;
};

// The program's colours are 0x00BBGGRR.
Lamp FromBgr(const std::string& colour) {
  const unsigned long bgr = std::stoul(colour, nullptr, 16);
  return Classify(Rgb{static_cast<int>(bgr & 0xff), static_cast<int>((bgr >> 8) & 0xff),
                      static_cast<int>((bgr >> 16) & 0xff)});
}

// The line read, nothing where it is none of the account's, or why it
// cannot be read in `why`.
std::optional<Line> Parse(const std::string& line, long long rawAhead, std::string& why) {
  static const std::regex linuxArmed(
      R"(beat-test: timer started at CLOCK_MONOTONIC (\d{1,18}) ns, period (\d{1,9}) ms, timer (\d{1,9})\r?$)");
  static const std::regex linuxRead(
      R"(beat-test: timer read at CLOCK_MONOTONIC (\d{1,18}) ns, expirations (\d{1,18}), timer (\d{1,9})\r?$)");
  static const std::regex wineArmed(
      R"(beat-test: timer started at QueryPerformanceCounter (\d{1,18}) of (\d{1,18}) a second, period (\d{1,9}) ms, timer (\d{1,9})\r?$)");
  static const std::regex wineTick(
      R"(beat-test: tick at QueryPerformanceCounter (\d{1,18}) of (\d{1,18}) a second, lamps ([0-9a-f]{1,8}) ([0-9a-f]{1,8}), timer (\d{1,9})\r?$)");
  const auto monotonic = [](const std::string& ns) {
    return Clock::time_point{std::chrono::nanoseconds(std::stoll(ns))};
  };
  const auto counter = [&](const std::string& count,
                           const std::string& frequency) -> std::optional<Clock::time_point> {
    const auto at = WineCounterOnTestsClock(std::stoll(count), std::stoll(frequency), rawAhead);
    if (!at) why = "the program reported a stamp out of range: " + line;
    return at;
  };
  std::smatch found;
  if (std::regex_search(line, found, linuxArmed)) {
    return Line{Line::kArmed, monotonic(found[1]), found[3], std::stod(found[2]), 1, std::nullopt};
  }
  if (std::regex_search(line, found, linuxRead)) {
    return Line{Line::kTick, monotonic(found[1]), found[3], 0, std::stoull(found[2]), std::nullopt};
  }
  if (std::regex_search(line, found, wineArmed)) {
    const auto at = counter(found[1], found[2]);
    if (!at) return std::nullopt;
    return Line{Line::kArmed, *at, found[4], std::stod(found[3]), 1, std::nullopt};
  }
  if (std::regex_search(line, found, wineTick)) {
    const auto at = counter(found[1], found[2]);
    if (!at) return std::nullopt;
    return Line{Line::kTick, *at, found[5], 0, 1, Lamps{FromBgr(found[3]), FromBgr(found[4])}};
  }
  // A line of the account that none of the above reads: one lost so would
  // let a fault through.
  if (line.rfind("beat-test: timer ", 0) == 0 || line.rfind("beat-test: tick ", 0) == 0) {
    why = "the program's report has a line the test cannot read: " + line;
  }
  return std::nullopt;
}

}  // namespace

std::map<std::string, std::string> PreloadEnvironment(const std::string& library) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  return {{"LD_PRELOAD", library},
          {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}};
}

// How far CLOCK_MONOTONIC stands ahead of CLOCK_MONOTONIC_RAW now. The two
// run apart only as fast as the system's time is slewed: at most 0.05 %.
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

Account ReadAccount(const std::string& output, Clock::time_point started, Clock::time_point read) {
  const long long rawAhead = MonotonicAheadOfRaw();
  std::vector<Line> lines;
  std::istringstream text(output.substr(0, output.rfind('\n') + 1));
  for (std::string line; std::getline(text, line);) {
    std::string why;
    const auto parsed = Parse(line, rawAhead, why);
    if (!why.empty()) return Failed(why);
    if (!parsed) continue;
    // Wine's stamps are carried over from its counter's clock, so a stamp
    // taken just before the output was read may land a little after it.
    constexpr auto kCarried = std::chrono::milliseconds(5);
    if (parsed->at < started - kCarried || parsed->at > read + kCarried) {
      std::ostringstream out;
      out << "the program reported a stamp " << Ms(parsed->at - started)
          << " ms after its start, while " << Ms(read - started)
          << " ms had passed once its output was read: its clock is not the test's (" << line
          << ")";
      return Failed(out.str());
    }
    lines.push_back(*parsed);
  }
  // A tick served inside another's (a box it opens runs a loop) is told
  // before the outer one's line.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Line& a, const Line& b) { return a.at < b.at; });

  const auto first = std::find_if(lines.begin(), lines.end(), [](const Line& l) {
    return l.kind == Line::kArmed && l.periodMs == 1000;
  });
  if (first == lines.end()) {
    return Failed(
        "the program's report tells of no timer armed for 1000 ms: its beat is not the timer "
        "the report sees");
  }
  Account account;
  account.armings.push_back({first->at, first->periodMs});
  for (auto line = first + 1; line != lines.end(); ++line) {
    // Another of the program's timers, should a library arm one.
    if (line->timer != first->timer) continue;
    if (line->kind == Line::kArmed) {
      account.armings.push_back({line->at, line->periodMs});
      continue;
    }
    const bool lastLitLeft = !account.ticks.empty() && account.ticks.back().lamps == kLeftLit;
    account.counted = !line->lamps;
    account.ticks.push_back(
        {line->at, line->expirations, line->lamps.value_or(lastLitLeft ? kRightLit : kLeftLit)});
  }
  return account;
}

}  // namespace e2e
