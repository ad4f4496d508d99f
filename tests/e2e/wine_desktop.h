#pragma once

// A test of the Windows program on Wine's own desktop: it starts the
// program, finds its window, reads its place and state through the reader
// (inspect.exe), drives it with real mouse and key events as a person
// would, watches its lamps, and closes it by its close box.

#include <gtest/gtest.h>
// After gtest: the X headers define names gtest uses.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/beat_watch.h"
#include "tests/e2e/child_process.h"
#include "tests/e2e/inspector_output.h"
#include "tests/e2e/lamps.h"
#include "tests/e2e/x_display.h"

namespace e2e {

// What the tests run: Wine's launcher, the program as it ships, the probe
// (the program with reports and one more thing to do), and the reader.
struct WinePrograms {
  std::string wine, beatExe, probeExe, inspectExe;
};
extern WinePrograms winePrograms;

class WineDesktop : public ::testing::Test {
 protected:
  static constexpr double kPeriod = 301;  // ms, the slider's starting pace

  void TearDown() override;

  // Starts `command` and waits for its window's first paint. A probe (the
  // program with a mode) gives its account of every tick, by which the
  // beat is judged; the program as it ships gives none.
  void Start(const std::vector<std::string>& command);

  // What the reader says in `mode`; nothing where it failed or did not end
  // within 30 s, and then why, on standard error, for the test's log.
  std::string Inspect(const std::string& mode);
  Place Where() { return ReadPlace(Inspect("window")); }
  // Waits until the reader finds the window as `wanted` says.
  template <class Wanted>
  bool WaitUntil(Wanted wanted, std::chrono::seconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      place_ = Where();
      if (wanted(place_)) return true;
      Pause();
    }
    return false;
  }

  // A point of the desktop on the screen, and a click there.
  Point OnScreen(Point point);
  void Click(Point point, unsigned button = 1);
  // Opens the system menu from the caption, as a right click does, and
  // chooses an entry by its key; `inMidGap`, in the middle of a gap of the
  // beat, the furthest from any tick.
  void SystemCommand(const char* key, bool inMidGap = false);

  // The client area as it is now, in its own pixels.
  Capture CaptureClient();
  // What is wrong with the face of `capture`, in words: the lamps, the
  // slider and its label stand at their stored places, times `scale`; the
  // slider and the label are drawn, and everything else is the form's face.
  std::vector<std::string> FaceFaults(const Capture& capture, int scale) const;
  void ExpectFaceOutsideTheControls(const Capture& capture, int scale);
  // The client once it has painted what it was last asked to: read again
  // until its face is whole, for up to 5 s. Returns the last reading.
  Capture PaintedClient(int scale);

  // The lamps' colours now, at the density `scale`.
  Lamps Sample(int scale = 1);
  ReadLamps Reader(int scale = 1);

  // The beat, watched `during` something for `duration`, or until the
  // screen has shown `ticks` changes, judged by the program's account.
  void ExpectBeat(std::chrono::milliseconds duration, const char* during, int scale = 1,
                  std::size_t ticks = SIZE_MAX);

  void CloseAndExpectExitZero();

  XDisplay x_;
  std::unique_ptr<ChildProcess> program_;
  std::unique_ptr<BeatJudge> judge_;  // where the program gives its account
  Clock::time_point started_;         // before the program started
  Window window_ = 0;
  Place place_;

 private:
  static void Pause();
};

}  // namespace e2e
