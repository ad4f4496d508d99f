/*
 * Drives a Windows program under Wine with X input events and judges it from X captures and from
 * text printed by a reader process. Start launches the program and fills window_ and place_, which
 * the clicks, captures and face checks rely on, so it comes before them. The reader gives desktop
 * coordinates, and OnScreen and CaptureClient convert them by way of place_, so a stale place_
 * sends clicks and captures astray. The beat can be judged only where Start made a judge_.
 */
#include "tests/e2e/wine_desktop.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <thread>

#include "tests/e2e/program_output.h"

namespace e2e {

using namespace std::chrono_literals;

WinePrograms winePrograms;

void WineDesktop::Pause() { std::this_thread::sleep_for(100ms); }

void WineDesktop::TearDown() {
  // A failure between press and release must not leave the button held.
  x_.ReleaseButton(1);
  // program_ is null when the test ended before Start made it.
  if (!program_ || !program_->Running()) return;
  // Ends it as a person would, by the caption's close box.
  const Place place = Where();
  if (place.closeBox.x > 0) Click(place.closeBox);
  program_->WaitForExit(10s);
}

void WineDesktop::Start(const std::vector<std::string>& command) {
  started_ = Clock::now();
  program_ = std::make_unique<ChildProcess>(command);
  // Wine and the executable are two words and a third is the probe's mode: {wine, probeExe,
  // "beat"} gets a judge, {wine, beatExe} leaves judge_ null.
  if (command.size() > 2) {
    judge_ = std::make_unique<BeatJudge>([this] { return program_->Output(); }, started_);
  }
  window_ = x_.WaitForWindow("super :)", 60s);
  // A fatal assertion returns from Start alone, so the tests wrap the call in
  // ASSERT_NO_FATAL_FAILURE.
  ASSERT_NE(window_, 0U) << "no window appeared; its output:\n" << program_->Output();
  // What is read of it from now on is its own, not what covers it.
  x_.KeepContents(window_);
  place_ = Where();
  ASSERT_GT(place_.client.width, 0) << "the reader did not find the window";
  // Read where the left lamp is at either density the tests use: a window
  // that starts slowly (emulated) may have moved to the denser screen
  // before it is first read.
  const auto painted = [this] { return Classify(CaptureClient().At(64, 48)) != Lamp::Other; };
  const auto end = Clock::now() + 10s;
  while (!painted() && Clock::now() < end) std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(painted()) << "the window did not paint its lamps";
}

// Each call runs a new reader process to its end or its time limit, so WaitUntil, which looks at
// the clock only between readings, can overrun its own limit.
std::string WineDesktop::Inspect(const std::string& mode) {
  const Clock::time_point begun = Clock::now();
  ChildProcess reader({winePrograms.wine, winePrograms.inspectExe, mode});
  const auto code = reader.WaitForExit(30s);
  // An empty code, from a reader that did not end in time, is not equal to 0 either, so both kinds
  // of failure reach the report below.
  if (code == 0) return reader.Output();
  std::fprintf(stderr, "inspect.exe %s %s after %.0f ms; its output:\n%s\n", mode.c_str(),
               code ? ("ended with " + std::to_string(*code)).c_str() : "did not end",
               std::chrono::duration<double, std::milli>(Clock::now() - begun).count(),
               reader.Output().c_str());
  return "";
}

// The window's own X window stands where the desktop has its frame.
Point WineDesktop::OnScreen(Point point) {
  const Rect frame = x_.ClientRect(window_);
  // With the X window at 10, 20 and place_.window at 192, 124, the desktop point 200, 130 becomes
  // 18, 26.
  return {frame.x + point.x - place_.window.x, frame.y + point.y - place_.window.y};
}

void WineDesktop::Click(Point point, unsigned button) {
  const Point at = OnScreen(point);
  x_.Click(button, at.x, at.y);
}

void WineDesktop::SystemCommand(const char* key, bool inMidGap) {
  place_ = Where();
  Click(place_.caption, 3);
  EXPECT_TRUE(WaitUntil([](const Place& p) { return p.menuOpen; })) << "no menu opened";
  // The wait comes once the menu is open, so that only the key press is left for the chosen
  // moment. Without a judge_, inMidGap changes nothing.
  if (inMidGap && judge_) std::this_thread::sleep_until(judge_->MidGap(Clock::now()));
  x_.PressKey(key);
}

Capture WineDesktop::CaptureClient() {
  return x_.CaptureArea(window_,
                        {place_.client.x - place_.window.x, place_.client.y - place_.window.y,
                         place_.client.width, place_.client.height});
}
std::vector<std::string> WineDesktop::FaceFaults(const Capture& capture, int scale) const {
  // Left lamp, right lamp, slider, label, at scale 1. The order matters: the loop below picks the
  // last two by index.
  Rect controls[] = {{16, 16, 65, 65}, {120, 16, 65, 65}, {8, 96, 145, 33}, {160, 104, 24, 17}};
  for (Rect& c : controls) c = {c.x * scale, c.y * scale, c.width * scale, c.height * scale};
  const Rgb face = place_.face;
  std::vector<std::string> faults;
  for (const Rect& control : {controls[2], controls[3]}) {
    int drawn = 0;
    for (int y = control.y; y < control.y + control.height; ++y) {
      for (int x = control.x; x < control.x + control.width; ++x) {
        drawn += capture.At(x, y) == face ? 0 : 1;
      }
    }
    // A few stray pixels do not count as a drawing: 20 is a fault, 21 is not.
    if (drawn <= 20) {
      faults.push_back("nothing drawn at " + std::to_string(control.x) + ", " +
                       std::to_string(control.y));
    }
  }
  int wrong = 0;
  Point first{-1, -1};
  for (int y = 0; y < capture.Height(); ++y) {
    for (int x = 0; x < capture.Width(); ++x) {
      const bool onControl = std::any_of(std::begin(controls), std::end(controls), [&](auto& c) {
        return x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height;
      });
      if (onControl || capture.At(x, y) == face) continue;
      // True for the first wrong pixel only; the scan goes row by row, so that is the topmost one.
      if (wrong++ == 0) first = {x, y};
    }
  }
  if (wrong > 0) {
    std::ostringstream why;
    why << wrong << " pixels off the face colour " << face << ", the first at " << first.x << ", "
        << first.y << ": " << capture.At(first.x, first.y) << "; the client " << place_.client.width
        << " x " << place_.client.height << " at " << place_.client.x << ", " << place_.client.y
        << ", the window " << place_.window.width << " x " << place_.window.height << " at "
        << place_.window.x << ", " << place_.window.y;
    faults.push_back(why.str());
  }
  return faults;
}

void WineDesktop::ExpectFaceOutsideTheControls(const Capture& capture, int scale) {
  for (const std::string& fault : FaceFaults(capture, scale)) ADD_FAILURE() << fault;
}

// The client once it has painted what it was last asked to: read again
// until its face is whole, for up to 5 s, as a busy machine may paint a
// change of size late. Returns the last reading.
Capture WineDesktop::PaintedClient(int scale) {
  const auto end = Clock::now() + 5s;
  Capture capture = CaptureClient();
  // A capture that was not taken ends the loop at once, and a face still faulty at the deadline is
  // returned as it is, so the caller has to check the result.
  while (capture.Taken() && !FaceFaults(capture, scale).empty() && Clock::now() < end) {
    std::this_thread::sleep_for(50ms);
    capture = CaptureClient();
  }
  return capture;
}

Lamps WineDesktop::Sample(int scale) {
  const Capture capture = CaptureClient();
  // The lamps' centres: 16 + 32 = 48 and 120 + 32 = 152 across, or 96 and 304 at scale 2. One
  // capture serves both, so the pair shows a single moment.
  return {Classify(capture.At(48 * scale, 48 * scale)),
          Classify(capture.At(152 * scale, 48 * scale))};
}

ReadLamps WineDesktop::Reader(int scale) {
  return [this, scale] { return std::optional<Lamps>(Sample(scale)); };
}

void WineDesktop::ExpectBeat(std::chrono::milliseconds duration, const char* during, int scale,
                             std::size_t ticks) {
  ASSERT_TRUE(judge_) << "the program gives no account of its beat: start it as a probe";
  // No size exceeds the default SIZE_MAX, so without ticks this is never true.
  const auto enough = [ticks](const ScreenWatch& watch) { return watch.changes.size() > ticks; };
  for (const std::string& fault : judge_->Watch(Reader(scale), duration, enough)) {
    ADD_FAILURE() << "while " << during << ": " << fault;
  }
}

void WineDesktop::CloseAndExpectExitZero() {
  place_ = Where();
  ASSERT_GT(place_.closeBox.x, 0) << "the reader found no close box";
  Click(place_.closeBox);
  const auto code = program_->WaitForExit(10s);
  // Has to be fatal, as code is dereferenced next.
  ASSERT_TRUE(code.has_value()) << "the program did not end; its output:\n" << program_->Output();
  EXPECT_EQ(*code, 0) << program_->Output();
  for (const std::string& line : UnexpectedLines(program_->Output())) {
    ADD_FAILURE() << "unexpected in its output: " << line;
  }
}

}  // namespace e2e
