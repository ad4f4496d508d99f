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
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

// A span in which the machine ran none of the meter's threads that were
// due: from the moment the wake-up was due to the moment it came.
struct Stall {
  std::chrono::steady_clock::time_point from;
  std::chrono::steady_clock::time_point to;
  // Seen only by the meter under Wine, whose server the program and the
  // test's own Wine helpers keep busy too: it may hold back a tick, but it
  // is no proof that the machine made the timer run two deadlines into one.
  bool underWine = false;
};

class StallMeter {
 public:
  StallMeter();
  ~StallMeter();
  StallMeter(const StallMeter&) = delete;
  StallMeter& operator=(const StallMeter&) = delete;

  // Also counts the hold-ups another meter reports in its output, read
  // each time they are asked for: a meter under Wine (hold_ups.exe), whose
  // waits are served by Wine's server as the program's are.
  void AlsoCount(std::function<std::string()> reportedOutput);

  // Every hold-up noted or reported so far.
  std::vector<Stall> Stalls() const;

 private:
  void Measure(int processor);

  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<Stall> stalls_;
  std::vector<std::function<std::string()>> reported_;
  std::vector<std::thread> threads_;
};

// Starts the meter under Wine, `holdUpsExe` run by `wine` (the launcher
// the program is started by), waits until it says it runs, and counts what
// it reports in MachineStalls(), which ends it when it goes. False, and
// why in `why`, if it did not start within 60 s.
bool StartWineHoldUpMeter(const std::string& wine, const std::string& holdUpsExe, std::string& why);

// The hold-ups in a Wine meter's output, on the test's clock: its lines
//   beat-test: held back from QueryPerformanceCounter DUE to WOKE of F a second
// Other lines are not its reports and are passed over.
std::vector<Stall> ReadWineHoldUps(const std::string& output);

// The meter of this test process, started on the first call: a test's main
// calls it first thing, so that it watches every watch of the lamps.
StallMeter& MachineStalls();

}  // namespace e2e
