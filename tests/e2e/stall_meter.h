#pragma once

// How long the machine held back threads that were ready to run, measured
// beside the tests: one thread on each processor the tests may use sleeps in
// short steps on the tests' clock and notes each wake-up that came late. A
// busy machine (or the host of a virtual one, whose quota of processor time
// can run out) holds back the program, its display server and the test
// reading the screen alike, and such a hold-up delays a tick on its way to
// the screen by as much as it lasts. A tick held back by a fault of the
// program shows no such hold-up beside it.

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace e2e {

// A span in which the machine ran none of the meter's threads that were
// due: from the moment the wake-up was due to the moment it came.
struct Stall {
  std::chrono::steady_clock::time_point from;
  std::chrono::steady_clock::time_point to;
};

class StallMeter {
 public:
  StallMeter();
  ~StallMeter();
  StallMeter(const StallMeter&) = delete;
  StallMeter& operator=(const StallMeter&) = delete;

  // Every hold-up noted so far, in the order they ended.
  std::vector<Stall> Stalls() const;

 private:
  void Measure(int processor);

  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<Stall> stalls_;
  std::vector<std::thread> threads_;
};

// The meter of this test process, started on the first call: a test's main
// calls it first thing, so that it watches every watch of the lamps.
StallMeter& MachineStalls();

}  // namespace e2e
