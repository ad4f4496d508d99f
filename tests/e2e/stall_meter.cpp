#include "tests/e2e/stall_meter.h"

#include <pthread.h>
#include <sched.h>

namespace e2e {

namespace {

using namespace std::chrono_literals;

// Short enough that a hold-up is seen to within it; a wake-up every 2 ms on
// each processor costs next to nothing.
constexpr auto kStep = 2ms;
// A wake-up this late is a hold-up; a quiet machine wakes a sleeper well
// within a millisecond.
constexpr auto kNoticed = 5ms;

}  // namespace

StallMeter::StallMeter() {
  cpu_set_t usable;
  CPU_ZERO(&usable);
  if (sched_getaffinity(0, sizeof usable, &usable) != 0) CPU_SET(0, &usable);
  for (int processor = 0; processor < CPU_SETSIZE; ++processor) {
    if (CPU_ISSET(processor, &usable))
      threads_.emplace_back([this, processor] { Measure(processor); });
  }
}

StallMeter::~StallMeter() {
  stopping_ = true;
  for (std::thread& thread : threads_) thread.join();
}

std::vector<Stall> StallMeter::Stalls() const {
  const std::lock_guard lock(mutex_);
  return stalls_;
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
    due = woke + kStep;
  }
}

StallMeter& MachineStalls() {
  static StallMeter meter;
  return meter;
}

}  // namespace e2e
