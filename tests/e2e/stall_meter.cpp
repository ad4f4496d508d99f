#include "tests/e2e/stall_meter.h"

#include <pthread.h>
#include <sched.h>

#include <memory>
#include <regex>
#include <sstream>
#include <utility>

#include "tests/e2e/account.h"
#include "tests/e2e/child_process.h"

namespace e2e {

namespace {

using namespace std::chrono_literals;

// Short enough that a hold-up is seen to within it; a wake-up every 2 ms on
// each processor costs next to nothing.
constexpr auto kStep = 2ms;
// A wake-up this late is a hold-up; a quiet machine wakes a sleeper well
// within a millisecond, and shorter ones do not matter beside the 25 ms a
// tick may take to the screen.
constexpr auto kNoticed = 10ms;
// Enough to see the hold-ups of any machine the tests run on, without
// being load on a large one.
constexpr std::size_t kMostProcessors = 16;

}  // namespace

StallMeter::StallMeter() {
  cpu_set_t usable;
  CPU_ZERO(&usable);
  if (sched_getaffinity(0, sizeof usable, &usable) != 0) CPU_SET(0, &usable);
  for (int processor = 0; processor < CPU_SETSIZE; ++processor) {
    if (CPU_ISSET(processor, &usable) && threads_.size() < kMostProcessors)
      threads_.emplace_back([this, processor] { Measure(processor); });
  }
}

StallMeter::~StallMeter() {
  stopping_ = true;
  for (std::thread& thread : threads_) thread.join();
}

void StallMeter::AlsoCount(std::function<std::string()> reportedOutput) {
  const std::lock_guard lock(mutex_);
  reported_.push_back(std::move(reportedOutput));
}

std::vector<Stall> StallMeter::Stalls() const {
  std::vector<Stall> all;
  std::vector<std::function<std::string()>> reported;
  {
    // Copied only, so that the meter's threads are not kept waiting.
    const std::lock_guard lock(mutex_);
    all = stalls_;
    reported = reported_;
  }
  for (const auto& output : reported) {
    const std::vector<Stall> more = ReadWineHoldUps(output());
    all.insert(all.end(), more.begin(), more.end());
  }
  return all;
}

std::vector<Stall> ReadWineHoldUps(const std::string& output) {
  static const std::regex report(
      R"(^beat-test: held back from QueryPerformanceCounter (\d{1,18}) to (\d{1,18}) of (\d{1,18}) a second\r?$)");
  const long long rawAhead = MonotonicAheadOfRaw();
  std::vector<Stall> stalls;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::smatch found;
    if (!std::regex_match(line, found, report)) continue;
    const long long frequency = std::stoll(found[3]);
    const auto from = WineCounterOnTestsClock(std::stoll(found[1]), frequency, rawAhead);
    const auto to = WineCounterOnTestsClock(std::stoll(found[2]), frequency, rawAhead);
    if (from && to && *from < *to) stalls.push_back({*from, *to, true});
  }
  return stalls;
}

void StallMeter::Measure(int processor) {
  // Each on a processor of its own: one processor held back while the
  // others run is seen too.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(processor, &one);
  pthread_setaffinity_np(pthread_self(), sizeof one, &one);
  auto due = std::chrono::steady_clock::now() + kStep;
  while (!stopping_) {
    std::this_thread::sleep_until(due);
    const auto woke = std::chrono::steady_clock::now();
    if (woke - due > kNoticed) {
      const std::lock_guard lock(mutex_);
      stalls_.push_back({due, woke});
    }
    // From now: a wait for the lock above is not a hold-up of the machine.
    due = std::chrono::steady_clock::now() + kStep;
  }
}

bool StartWineHoldUpMeter(const std::string& wine, const std::string& holdUpsExe,
                          std::string& why) {
  // Longer than any test runs; it is ended with the test's process anyway.
  auto meter = std::make_shared<ChildProcess>(std::vector<std::string>{wine, holdUpsExe, "1200"});
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (meter->Output().find("beat-test: measuring hold-ups") == std::string::npos) {
    if (!meter->Running() || std::chrono::steady_clock::now() > end) {
      why = "the meter under Wine did not start within 60 s; its output:\n" + meter->Output();
      return false;
    }
    std::this_thread::sleep_for(50ms);
  }
  // Runs, and is ended, with the process's meter.
  MachineStalls().AlsoCount([meter] { return meter->Output(); });
  return true;
}

StallMeter& MachineStalls() {
  static StallMeter meter;
  return meter;
}

}  // namespace e2e
