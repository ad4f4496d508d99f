// The Windows program on Wine's own desktop, where Wine, not an X window
// manager, draws the frame and runs what Windows runs: maximise and restore,
// the move loop, the system menu, a caption button held down, an error box,
// minimise and restore; and a density change while shown, a tick slower than
// its period, and what assistive technology reads. Driven with real mouse and
// key events; the screen is read from the X server, the window's place and
// its accessible objects by a reader program on the same desktop.
//
//   wine_desktop_test [--emulated-allowance=LAG_MS,MOST_LATE_MS] WINE BEAT_EXE PROBE_EXE
//                     INSPECT_EXE

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/child_process.h"
#include "tests/e2e/hold_up_spans.h"
#include "tests/e2e/lamps.h"
#include "tests/e2e/program_beat.h"
#include "tests/e2e/program_output.h"
#include "tests/e2e/stall_meter.h"
#include "tests/e2e/timer_report.h"
#include "tests/e2e/x_display.h"

namespace {

using namespace std::chrono_literals;
using e2e::Clock;

std::string wine, beatExe, probeExe, inspectExe;
// How late a tick may be where the program runs emulated, if another than
// natively.
std::optional<e2e::Allowance> emulated;

constexpr int kPeriod = 301;  // ms, the slider's starting pace

// ---- What the reader says -------------------------------------------------

// `key=value` words of the first line that starts with `head`; values may be
// quoted.
std::map<std::string, std::string> Fields(const std::string& output, const std::string& head) {
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(head + " ", 0) != 0) continue;
    std::map<std::string, std::string> fields;
    std::size_t at = head.size();
    while ((at = line.find_first_not_of(' ', at)) != std::string::npos) {
      const std::size_t equals = line.find('=', at);
      if (equals == std::string::npos) break;
      const std::string key = line.substr(at, equals - at);
      std::size_t end;
      if (line[equals + 1] == '"') {
        end = line.find('"', equals + 2);
        if (end == std::string::npos) end = line.size();
        fields[key] = line.substr(equals + 2, end - equals - 2);
        ++end;
      } else {
        end = std::min(line.find_first_of(" \r", equals), line.size());
        fields[key] = line.substr(equals + 1, end - equals - 1);
      }
      at = end;
    }
    return fields;
  }
  return {};
}

// The whole value of `key` as a number; nothing where it is missing or not one.
std::optional<long long> LongNumber(const std::map<std::string, std::string>& fields,
                                    const std::string& key) {
  const auto found = fields.find(key);
  if (found == fields.end()) return std::nullopt;
  long long value = 0;
  const std::string& text = found->second;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int Number(const std::map<std::string, std::string>& fields, const std::string& key) {
  const auto number = LongNumber(fields, key);
  return number ? static_cast<int>(*number) : -1;
}

struct Place {
  e2e::Rect window, client;  // in the desktop's pixels
  bool maximised = false, minimised = false;
  e2e::Point caption, minimiseBox, closeBox;
  e2e::Rgb face;  // the system's colour for it
  bool menuOpen = false;
};

// ---- The lamps ------------------------------------------------------------

using e2e::Change;
using e2e::Lamp;
using e2e::Lamps;

class WineDesktop : public ::testing::Test {
 protected:
  void TearDown() override {
    // A failure between press and release must not leave the button held.
    x_.ReleaseButton(1);
    if (!program_ || !program_->Running()) return;
    // Ends it as a person would, by the caption's close box.
    const Place place = Where();
    if (place.closeBox.x > 0) Click(place.closeBox);
    program_->WaitForExit(10s);
  }

  // Starts `command` and waits for its window's first paint.
  // A probe (the program with a mode) tells of every tick; the program as
  // it ships does not.
  void Start(const std::vector<std::string>& command) {
    started_ = Clock::now();
    tellsTicks_ = command.size() > 2;
    program_ = std::make_unique<e2e::ChildProcess>(command);
    window_ = x_.WaitForWindow("super :)", 60s);
    ASSERT_NE(window_, 0U) << "no window appeared; its output:\n" << program_->Output();
    // What is read of it from now on is its own, not what covers it.
    x_.KeepContents(window_);
    place_ = Where();
    ASSERT_GT(place_.client.width, 0) << "the reader did not find the window";
    // Read where the left lamp is at either density the tests use: a window
    // that starts slowly (emulated) may have moved to the denser screen
    // before it is first read.
    const auto painted = [this] {
      return e2e::Classify(CaptureClient().At(64, 48)) != Lamp::Other;
    };
    const auto end = Clock::now() + 10s;
    while (!painted() && Clock::now() < end) std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(painted()) << "the window did not paint its lamps";
  }

  // What the reader says in `mode`; nothing where it failed or did not end
  // within 30 s, and then why, on standard error, for the test's log.
  std::string Inspect(const std::string& mode) {
    const Clock::time_point begun = Clock::now();
    e2e::ChildProcess reader({wine, inspectExe, mode});
    const auto code = reader.WaitForExit(30s);
    if (code == 0) return reader.Output();
    std::fprintf(stderr, "inspect.exe %s %s after %.0f ms; its output:\n%s\n", mode.c_str(),
                 code ? ("ended with " + std::to_string(*code)).c_str() : "did not end",
                 e2e::Ms(Clock::now() - begun), reader.Output().c_str());
    return "";
  }

  Place Where() {
    const std::string out = Inspect("window");
    const auto box = [&out](const std::string& head) {
      const auto f = Fields(out, head);
      return e2e::Rect{Number(f, "left"), Number(f, "top"), Number(f, "width"),
                       Number(f, "height")};
    };
    const auto point = [&out](const std::string& head) {
      const auto f = Fields(out, head);
      return e2e::Point{Number(f, "x"), Number(f, "y")};
    };
    const auto state = Fields(out, "state");
    const auto face = Fields(out, "face");
    return {box("window"),
            box("client"),
            Number(state, "maximised") == 1,
            Number(state, "minimised") == 1,
            point("caption"),
            point("minimise-box"),
            point("close-box"),
            {Number(face, "r"), Number(face, "g"), Number(face, "b")},
            Number(Fields(out, "menu"), "open") == 1};
  }

  // Waits until the reader finds the window as `wanted` says.
  template <class Wanted>
  bool WaitUntil(Wanted wanted, std::chrono::seconds limit = 10s) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      place_ = Where();
      if (wanted(place_)) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  // A point of the desktop on the screen. The window's own X window stands
  // where the desktop has its frame.
  e2e::Point OnScreen(e2e::Point point) {
    const e2e::Rect frame = x_.ClientRect(window_);
    return {frame.x + point.x - place_.window.x, frame.y + point.y - place_.window.y};
  }

  void Click(e2e::Point point, unsigned button = 1) {
    const e2e::Point at = OnScreen(point);
    x_.Click(button, at.x, at.y);
  }

  // Opens the system menu from the caption, as a right click does, and
  // chooses an entry by its key; if a grid is given, in the middle of one of
  // its gaps.
  void SystemCommand(const char* key, const e2e::Grid* grid = nullptr) {
    place_ = Where();
    Click(place_.caption, 3);
    EXPECT_TRUE(WaitUntil([](const Place& p) { return p.menuOpen; })) << "no menu opened";
    if (grid) std::this_thread::sleep_until(e2e::MidGap(*grid, kPeriod, Clock::now()));
    x_.PressKey(key);
  }

  // The client area as it is now, in its own pixels.
  e2e::Capture CaptureClient() {
    return x_.CaptureArea(window_,
                          {place_.client.x - place_.window.x, place_.client.y - place_.window.y,
                           place_.client.width, place_.client.height});
  }

  // What is wrong with the face of `capture`, in words: the lamps, the
  // slider and its label stand at their stored places, times `scale`; the
  // slider and the label are drawn, and everything else is the form's face.
  std::vector<std::string> FaceFaults(const e2e::Capture& capture, int scale) const {
    e2e::Rect controls[] = {
        {16, 16, 65, 65}, {120, 16, 65, 65}, {8, 96, 145, 33}, {160, 104, 24, 17}};
    for (e2e::Rect& c : controls) c = {c.x * scale, c.y * scale, c.width * scale, c.height * scale};
    const e2e::Rgb face = place_.face;
    std::vector<std::string> faults;
    for (const e2e::Rect& control : {controls[2], controls[3]}) {
      int drawn = 0;
      for (int y = control.y; y < control.y + control.height; ++y) {
        for (int x = control.x; x < control.x + control.width; ++x) {
          drawn += capture.At(x, y) == face ? 0 : 1;
        }
      }
      if (drawn <= 20) {
        faults.push_back("nothing drawn at " + std::to_string(control.x) + ", " +
                         std::to_string(control.y));
      }
    }
    int wrong = 0;
    e2e::Point first{-1, -1};
    for (int y = 0; y < capture.Height(); ++y) {
      for (int x = 0; x < capture.Width(); ++x) {
        const bool onControl = std::any_of(std::begin(controls), std::end(controls), [&](auto& c) {
          return x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height;
        });
        if (onControl || capture.At(x, y) == face) continue;
        if (wrong++ == 0) first = {x, y};
      }
    }
    if (wrong > 0) {
      std::ostringstream why;
      why << wrong << " pixels off the face colour " << face << ", the first at " << first.x << ", "
          << first.y << ": " << capture.At(first.x, first.y) << "; the client "
          << place_.client.width << " x " << place_.client.height << " at " << place_.client.x
          << ", " << place_.client.y << ", the window " << place_.window.width << " x "
          << place_.window.height << " at " << place_.window.x << ", " << place_.window.y;
      faults.push_back(why.str());
    }
    return faults;
  }

  void ExpectFaceOutsideTheControls(const e2e::Capture& capture, int scale) {
    for (const std::string& fault : FaceFaults(capture, scale)) ADD_FAILURE() << fault;
  }

  // The client once it has painted what it was last asked to: read again
  // until its face is whole, for up to 5 s, as a busy machine may paint a
  // change of size late. Returns the last reading.
  e2e::Capture PaintedClient(int scale) {
    const auto end = Clock::now() + 5s;
    e2e::Capture capture = CaptureClient();
    while (capture.Taken() && !FaceFaults(capture, scale).empty() && Clock::now() < end) {
      std::this_thread::sleep_for(50ms);
      capture = CaptureClient();
    }
    return capture;
  }

  Lamps Sample(int scale = 1) {
    const e2e::Capture capture = CaptureClient();
    return {e2e::Classify(capture.At(48 * scale, 48 * scale)),
            e2e::Classify(capture.At(152 * scale, 48 * scale))};
  }

  std::vector<Change> Watch(std::chrono::milliseconds duration, int scale = 1,
                            std::size_t enough = SIZE_MAX) {
    return e2e::Watch([&] { return std::optional<Lamps>(Sample(scale)); }, duration, 2ms, enough);
  }

  // Checks that the lamps alternate, one lit at a time; the ticks seen.
  static e2e::Beat Beat(const std::vector<Change>& changes) {
    const e2e::Beat beat = e2e::ReadBeat(changes);
    const Clock::time_point origin = changes.empty() ? Clock::now() : changes.front().earliest;
    EXPECT_TRUE(beat.faults.empty()) << e2e::Report(changes, beat, origin);
    return beat;
  }

  // The lamps go on alternating at the starting pace for `duration`, on the
  // grid of the period: each tick on the screen within the usual lag of its
  // place, but for the few late ones a busy machine may hold back (see
  // lamps.h). A loop that serves no tick stops the beat.
  void ExpectBeat(std::chrono::milliseconds duration, const char* during) {
    const Clock::time_point from = Clock::now();
    const e2e::Beat beat = Beat(Watch(duration));
    const Clock::time_point to = Clock::now();
    // Where the program tells of its ticks, they are judged, and the screen
    // by them (two ticks painted as one leave it two changes short).
    if (const auto judged = ByTheProgram(beat, from, to)) {
      for (const std::string& fault : judged->faults) {
        ADD_FAILURE() << "while " << during << ": " << fault;
      }
      return;
    }
    const e2e::Allowance allowance = e2e::TickAllowance(emulated);
    // A tick fewer for each period the machine or Wine was held back.
    const auto places = static_cast<std::size_t>(duration.count() / kPeriod);
    const std::size_t expected =
        places - std::min(places, e2e::PlacesHeld(allowance, from, to, kPeriod));
    EXPECT_GE(beat.ticks.size() + 1, expected) << "the beat stopped while " << during;
    // Where a hold-up took the whole watch, the count above is all there is.
    const e2e::Grid grid = e2e::FitGrid({beat}, kPeriod, allowance);
    EXPECT_TRUE(!grid.fault || grid.allInABacklog) << "while " << during << ": " << *grid.fault;
  }

  // Four ticks or more in `changes`, on the grid of the period.
  void ExpectBeatOf(const std::vector<Change>& changes, const char* when) {
    const e2e::Beat beat = Beat(changes);
    EXPECT_GE(beat.ticks.size(), 4U) << "the lamps do not alternate " << when;
    if (beat.ticks.empty()) return;
    if (const auto judged = ByTheProgram(beat, beat.ticks.front().earliest, Clock::now())) {
      for (const std::string& fault : judged->faults) ADD_FAILURE() << when << ": " << fault;
      return;
    }
    const auto offGrid = e2e::OffGrid(beat, kPeriod, e2e::TickAllowance(emulated));
    EXPECT_FALSE(offGrid) << when << ": " << *offGrid;
  }

  // Where the program tells of every tick (a probe), its beat from `from`
  // to `to` by its own ticks and what the screen, watched until `to`, made
  // of them; nothing where it does not.
  std::optional<e2e::ProgramBeat> ByTheProgram(const e2e::Beat& screen, Clock::time_point from,
                                               Clock::time_point to) {
    if (!tellsTicks_) return std::nullopt;
    return e2e::JudgeReportedBeat([this] { return program_->Output(); }, started_, screen, kPeriod,
                                  e2e::TickAllowance(emulated), from, to);
  }

  void CloseAndExpectExitZero() {
    place_ = Where();
    ASSERT_GT(place_.closeBox.x, 0) << "the reader found no close box";
    Click(place_.closeBox);
    const auto code = program_->WaitForExit(10s);
    ASSERT_TRUE(code.has_value()) << "the program did not end; its output:\n" << program_->Output();
    EXPECT_EQ(*code, 0) << program_->Output();
    for (const std::string& line : e2e::UnexpectedLines(program_->Output())) {
      ADD_FAILURE() << "unexpected in its output: " << line;
    }
  }

  e2e::XDisplay x_;
  std::unique_ptr<e2e::ChildProcess> program_;
  Clock::time_point started_;  // before the program started
  bool tellsTicks_ = false;
  Window window_ = 0;
  Place place_;
};

TEST_F(WineDesktop, MaximisedItIsFaceColourOutsideTheControlsAndRestoredAsStored) {
  ASSERT_NO_FATAL_FAILURE(Start({wine, probeExe, "beat"}));
  const Place stored = place_;
  EXPECT_EQ(stored.window.x, 192);
  EXPECT_EQ(stored.window.y, 124);
  EXPECT_EQ(stored.client.width, 198);
  EXPECT_EQ(stored.client.height, 136);

  SystemCommand("x");
  ASSERT_TRUE(WaitUntil([](const Place& p) { return p.maximised; })) << "it did not maximise";
  {
    SCOPED_TRACE("maximised");
    EXPECT_GT(place_.client.width, 198);
    EXPECT_GT(place_.client.height, 136);
    const e2e::Capture capture = PaintedClient(1);
    ASSERT_TRUE(capture.Taken());
    ExpectFaceOutsideTheControls(capture, 1);
    ExpectBeat(2000ms, "maximised");
  }

  SystemCommand("r");
  ASSERT_TRUE(WaitUntil([](const Place& p) { return !p.maximised; })) << "it was not restored";
  EXPECT_EQ(place_.window.x, stored.window.x);
  EXPECT_EQ(place_.window.y, stored.window.y);
  EXPECT_EQ(place_.client.width, 198);
  EXPECT_EQ(place_.client.height, 136);
  ExpectBeat(1500ms, "restored");
  CloseAndExpectExitZero();
}

TEST_F(WineDesktop, BeatsOnWhileTheSystemRunsItsOwnLoops) {
  ASSERT_NO_FATAL_FAILURE(Start({wine, probeExe, "beat"}));
  {
    SCOPED_TRACE("dragged by its caption, the button held");
    const e2e::Point from = OnScreen(place_.caption);
    x_.MoveMouse(from.x, from.y);
    x_.PressButton(1);
    for (int step = 1; step <= 5; ++step) x_.MoveMouse(from.x + 4 * step, from.y + 2 * step);
    ExpectBeat(3000ms, "the window was dragged");
    x_.ReleaseButton(1);
    EXPECT_TRUE(WaitUntil([](const Place& p) { return p.window.x == 212 && p.window.y == 134; }))
        << "the drag did not move the window: it is at " << place_.window.x << ", "
        << place_.window.y;
  }
  {
    SCOPED_TRACE("the system menu open");
    place_ = Where();
    Click(place_.caption, 3);
    EXPECT_TRUE(WaitUntil([](const Place& p) { return p.menuOpen; })) << "no menu opened";
    ExpectBeat(3000ms, "the system menu was open");
    EXPECT_TRUE(Where().menuOpen) << "the menu closed while the lamps were watched";
    x_.PressKey("Escape");
    EXPECT_TRUE(WaitUntil([](const Place& p) { return !p.menuOpen; })) << "the menu stayed";
  }
  {
    SCOPED_TRACE("the mouse held down on the minimise box");
    place_ = Where();
    ASSERT_GT(place_.minimiseBox.x, 0) << "the reader found no minimise box";
    const e2e::Point box = OnScreen(place_.minimiseBox);
    x_.MoveMouse(box.x, box.y);
    x_.PressButton(1);
    ExpectBeat(3000ms, "a caption button was held");
    // Let go on the box: the window minimises, so the button's own loop
    // ran all along.
    x_.ReleaseButton(1);
    EXPECT_TRUE(WaitUntil([](const Place& p) { return p.minimised; }))
        << "released on its box, the window did not minimise";
    SystemCommand("r");
    ASSERT_TRUE(WaitUntil([](const Place& p) { return !p.minimised; })) << "it was not restored";
  }
  CloseAndExpectExitZero();
}

TEST_F(WineDesktop, BeatsOnWhileTheErrorBoxIsOpen) {
  // A name with a dot of its own: the box is titled with all but the
  // extension.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("beat-probe-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path probe = folder / "beat.probe.exe";
  std::filesystem::copy_file(probeExe, probe, std::filesystem::copy_options::overwrite_existing);
  const struct Remove {
    std::filesystem::path folder;
    ~Remove() { std::filesystem::remove_all(folder); }
  } remove{folder};
  ASSERT_NO_FATAL_FAILURE(Start({wine, probe.string(), "error-box"}));
  // Emulated on a busy machine, the box can take more than 10 s to appear.
  const Window box = x_.WaitForWindow("beat.probe", 30s);
  ASSERT_NE(box, 0U) << "no error box titled \"beat.probe\"";
  ExpectBeat(3000ms, "the error box was open");
  x_.PressKey("Return");
  const auto end = Clock::now() + 5s;
  while (x_.IsShown(box) && Clock::now() < end) std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(x_.IsShown(box)) << "the error box did not close";
  CloseAndExpectExitZero();
}

// The timer goes on while the window is minimised: the ticks after restore
// stand on the grid of those before, not on one started anew.
TEST_F(WineDesktop, MinimisedTheBeatKeepsItsGrid) {
  ASSERT_NO_FATAL_FAILURE(Start({wine, probeExe, "beat"}));
  // The program tells of its ticks: they are judged from the first seen on,
  // minimised too.
  Clock::time_point from;
  e2e::Grid grid;
  // A watch whose every tick came in the backlog of a long hold-up gives no
  // grid to time the minimising by: then another, three at most.
  for (int watch = 0; watch < 3 && (watch == 0 || grid.allInABacklog); ++watch) {
    // Until the first state and five ticks: a busy machine may hold some
    // back.
    const e2e::Beat before = Beat(Watch(6000ms, 1, 6));
    ASSERT_GE(before.ticks.size(), 5U);
    from = before.ticks.front().earliest;
    const auto judged = ByTheProgram(before, from, Clock::now());
    ASSERT_TRUE(judged) << "the probe told of no tick";
    for (const std::string& fault : judged->faults) ADD_FAILURE() << fault;
    grid = judged->grid;
  }
  ASSERT_FALSE(grid.fault) << *grid.fault;
  // Minimised and restored each in the middle of a gap: a timer started
  // anew on restore would stand about half a period off the grid.
  place_ = Where();
  std::this_thread::sleep_until(e2e::MidGap(grid, kPeriod, Clock::now()));
  Click(place_.minimiseBox);
  ASSERT_TRUE(WaitUntil([](const Place& p) { return p.minimised; })) << "it did not minimise";
  {
    // Out of sight, the timer goes on: assistive technology sees the left
    // lamp change.
    // Each reading is a Wine process of its own, which a busy machine makes
    // slow: a few seconds each, emulated. So readings are counted, not
    // timed: twenty that all say the same would come once in half a million
    // from a lamp that changes, and a correct one stops after two or three.
    // One that failed says nothing; a window that no longer answers ends
    // it after twenty such, or the time bound.
    std::set<std::string> seen;
    int readings = 0, failed = 0;
    const auto end = Clock::now() + 90s;
    while (seen.size() < 2 && readings < 20 && failed < 20 && Clock::now() < end) {
      const std::string said = Fields(Inspect("accessible"), "element id=1")["description"];
      if (said.empty()) {
        ++failed;
        std::this_thread::sleep_for(100ms);
        continue;
      }
      seen.insert(said);
      ++readings;
    }
    EXPECT_EQ(seen, (std::set<std::string>{"black", "red"}))
        << "the lamps stood still while the window was minimised (" << readings << " readings, "
        << failed << " failed)";
  }
  SystemCommand("r", &grid);
  ASSERT_TRUE(WaitUntil([](const Place& p) { return !p.minimised; })) << "it was not restored";
  std::this_thread::sleep_for(300ms);
  const e2e::Beat after = Beat(Watch(6000ms, 1, 6));
  ASSERT_GE(after.ticks.size(), 5U);
  const auto since = ByTheProgram(after, from, Clock::now());
  ASSERT_TRUE(since) << "the probe told of no tick";
  for (const std::string& fault : since->faults) {
    ADD_FAILURE() << "minimised and restored: " << fault;
  }
  CloseAndExpectExitZero();
}

// Moved to a screen of twice the density after the first tick, the window
// is laid out and painted anew at that density, all of it.
TEST_F(WineDesktop, ScaledWhileShownItPaintsAllOfItsNewSize) {
  ASSERT_NO_FATAL_FAILURE(Start({wine, probeExe, "dpi-change"}));
  ASSERT_TRUE(WaitUntil([](const Place& p) { return p.client.width == 396; }))
      << "the window was not scaled; its client area is " << place_.client.width << " wide";
  EXPECT_EQ(place_.client.height, 272);
  // Where the system suggested: the stored corner, scaled.
  EXPECT_EQ(place_.window.x, 384);
  EXPECT_EQ(place_.window.y, 248);

  const e2e::Capture capture = PaintedClient(2);
  ASSERT_TRUE(capture.Taken());
  ExpectFaceOutsideTheControls(capture, 2);
  const e2e::Rgb face = place_.face;
  // The lit lamp is twice as large: 130 pixels across its middle row.
  const bool leftLit = !(capture.At(96, 96) == e2e::Rgb{});
  const int centre = leftLit ? 96 : 304;
  int across = 0;
  for (int x = centre - 80; x <= centre + 80; ++x) across += capture.At(x, 96) == face ? 0 : 1;
  EXPECT_NEAR(across, 130, 3);

  // Until the first state and four ticks: a busy machine may hold some back.
  ExpectBeatOf(Watch(6000ms, 2, 5), "at the new size");
  CloseAndExpectExitZero();
}

// Moved to a screen of twice the density while maximised, or minimised, the
// window stays so, and is restored to the new density's size, at its place.
class DensityChangeAway : public WineDesktop, public ::testing::WithParamInterface<bool> {
 protected:
  // Waits until the probe says it has told the window of the new density.
  bool WaitForTheMove() {
    const auto end = Clock::now() + 10s;
    while (program_->Output().find("beat-test: moved to 192 ppi") == std::string::npos) {
      if (Clock::now() > end) return false;
      std::this_thread::sleep_for(50ms);
    }
    return true;
  }
};

TEST_P(DensityChangeAway, KeepsItsStateAndIsRestoredAtTheNewSize) {
  const bool maximised = GetParam();
  ASSERT_NO_FATAL_FAILURE(
      Start({wine, probeExe, maximised ? "dpi-change-maximised" : "dpi-change-minimised"}));
  const Place stored = place_;
  if (maximised) {
    SystemCommand("x");
    ASSERT_TRUE(WaitUntil([](const Place& p) { return p.maximised; })) << "it did not maximise";
  } else {
    Click(place_.minimiseBox);
    ASSERT_TRUE(WaitUntil([](const Place& p) { return p.minimised; })) << "it did not minimise";
  }
  ASSERT_TRUE(WaitForTheMove()) << "the probe did not move the window; its output:\n"
                                << program_->Output();
  std::this_thread::sleep_for(500ms);
  place_ = Where();
  if (maximised) {
    EXPECT_TRUE(place_.maximised) << "no longer maximised after the density change";
    EXPECT_GT(place_.client.width, 2 * 198) << "maximised, it shrank to the layout's size";
    EXPECT_GT(place_.client.height, 2 * 136) << "maximised, it shrank to the layout's size";
    ExpectFaceOutsideTheControls(PaintedClient(2), 2);
  } else {
    EXPECT_TRUE(place_.minimised) << "no longer minimised after the density change";
  }

  SystemCommand("r");
  ASSERT_TRUE(WaitUntil([](const Place& p) { return !p.maximised && !p.minimised; }))
      << "it was not restored";
  std::this_thread::sleep_for(500ms);
  place_ = Where();
  EXPECT_EQ(place_.client.width, 2 * 198);
  EXPECT_EQ(place_.client.height, 2 * 136);
  EXPECT_EQ(place_.window.x, stored.window.x) << "restored away from its place";
  EXPECT_EQ(place_.window.y, stored.window.y) << "restored away from its place";
  const e2e::Capture capture = PaintedClient(2);
  ASSERT_TRUE(capture.Taken());
  ExpectFaceOutsideTheControls(capture, 2);
  // Until the first state and four ticks: a busy machine may hold some back.
  ExpectBeatOf(Watch(6000ms, 2, 5), "restored");
  CloseAndExpectExitZero();
}

INSTANTIATE_TEST_SUITE_P(Wine, DensityChangeAway, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Maximised" : "Minimised"; });

// A tick slower than its period: the timer is due again before each tick
// ends, and yet the window paints, takes a key and closes.
TEST_F(WineDesktop, ATickSlowerThanItsPeriodLeavesTheWindowUsable) {
  ASSERT_NO_FATAL_FAILURE(Start({wine, probeExe, "slow-tick"}));
  // Starved like this, the screen shows a new state only a few times a
  // second under Wine (3 to 8 changes in 2 s were seen), and on a busy
  // machine far less often (2 changes in 10 s were seen, with 32-bit Wine):
  // watch until the first state and four changes, within 40 s, reading
  // every 20 ms so as not to take the processor the window paints with. A
  // loop that serves only the timer shows none, and one that gives the rest
  // a turn only every 10 s seldom shows four.
  const std::vector<Change> painted =
      e2e::Watch([this] { return std::optional<Lamps>(Sample()); }, 40s, 20ms, 5);
  EXPECT_GE(painted.size(), 5U) << "the lamps were not painted anew";
  Click({place_.client.x + 100, place_.client.y + 88});  // the face: the slider takes the focus
  // One step slower: a 2 ms period, still shorter than the tick.
  x_.PressKey("Left");
  const auto slider = [this] { return Fields(Inspect("accessible"), "element id=3")["value"]; };
  const auto end = Clock::now() + 10s;
  while (slider() != "999" && Clock::now() < end) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(slider(), "999") << "the key did not move the slider";
  CloseAndExpectExitZero();
}

// The system's face colour changes while the program runs, as a theme or a
// contrast setting changes it: the form's face follows, the slider's too,
// and the lamps keep their colours. The probe makes the change: under Wine
// a running process keeps the system colours it read first, so one changed
// by another program reaches the window (WM_SYSCOLORCHANGE) but not the
// colours its process reads; on Windows they are the whole session's.
TEST_F(WineDesktop, TheFaceFollowsTheSystemsColours) {
  const e2e::Rgb changed{200, 0, 200};
  const auto setFace = [this](e2e::Rgb colour) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02x%02x%02x", colour.r, colour.g, colour.b);
    e2e::ChildProcess setter({wine, inspectExe, "set-face", hex});
    return setter.WaitForExit(30s) == 0;
  };
  ASSERT_NO_FATAL_FAILURE(Start({wine, probeExe, "set-face"}));
  // Put back whatever happens below: the other tests share the desktop.
  struct Restore {
    std::function<bool(e2e::Rgb)> set;
    e2e::Rgb face;
    ~Restore() {
      if (!set(face)) ADD_FAILURE() << "the face colour was not put back";
    }
  } restore{setFace, place_.face};
  // The probe says the colour it replaced: on a slow machine its change can
  // come before the test first reads the window.
  const std::string said = "beat-test: face set from ";
  const auto line = [&] {
    const std::string output = program_->Output();
    const std::size_t at = output.find(said);
    std::size_t end = at == std::string::npos ? at : output.find('\n', at);
    if (end == std::string::npos) return std::string();
    if (output[end - 1] == '\r') --end;  // written in text mode
    return output.substr(at + said.size(), end - at - said.size());
  };
  const auto saidBy = Clock::now() + 10s;
  while (line().empty() && Clock::now() < saidBy) std::this_thread::sleep_for(20ms);
  const std::string hex = line();
  ASSERT_EQ(hex.size(), 6U) << "the probe did not say the colour it replaced: "
                            << program_->Output();
  ASSERT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos) << hex;
  const auto channel = [&hex](int i) { return std::stoi(hex.substr(2 * i, 2), nullptr, 16); };
  const e2e::Rgb face{channel(0), channel(1), channel(2)};
  ASSERT_FALSE(face == changed);
  restore.face = face;
  EXPECT_TRUE(place_.face == face || place_.face == changed)
      << "the window first showed " << place_.face << ", the probe replaced " << face;

  const auto end = Clock::now() + 2s;
  while (!(CaptureClient().At(3, 3) == changed) && Clock::now() < end) {
    std::this_thread::sleep_for(20ms);
  }
  place_ = Where();
  ASSERT_EQ(place_.face, changed) << "the reader sees another face colour";
  const e2e::Capture capture = CaptureClient();
  ASSERT_TRUE(capture.Taken());
  EXPECT_EQ(capture.At(3, 3), changed) << "the face did not follow within 2 s";
  // A change is told to top-level windows: the common controls on one hear
  // of it only if it passes it on.
  EXPECT_NE(program_->Output().find("beat-test: track bar told"), std::string::npos)
      << "the track bar was not told of the colour change";
  ExpectFaceOutsideTheControls(capture, 1);
  int old = 0;
  for (int y = 0; y < capture.Height(); ++y) {
    for (int x = 0; x < capture.Width(); ++x) old += capture.At(x, y) == face ? 1 : 0;
  }
  EXPECT_EQ(old, 0) << "pixels of the old face remain (the slider's, say)";
  const Lamps lamps = Sample();
  EXPECT_NE(lamps.left, Lamp::Other) << "the left lamp lost its colour";
  EXPECT_NE(lamps.right, Lamp::Other) << "the right lamp lost its colour";
  CloseAndExpectExitZero();
}

// What a screen reader hears, through a WinEvent hook of its own process:
// each lamp's description change, at the starting pace every one, and at a
// 1 ms beat no more than four a second.
TEST_F(WineDesktop, ScreenReadersHearEachLampChangePaced) {
  // The program as it ships, telling of each tick: each it made while it
  // was listened to is due to be heard, however few a busy machine let it
  // make.
  ASSERT_NO_FATAL_FAILURE(Start({wine, probeExe, "beat"}));
  struct Heard {
    std::map<std::string, std::vector<std::string>> said;  // of each child, in turn
    std::optional<Clock::time_point> from;                 // when it began to listen
  };
  const auto listen = [this](int seconds) {
    e2e::ChildProcess listener({wine, inspectExe, "events", std::to_string(seconds)});
    EXPECT_EQ(listener.WaitForExit(std::chrono::seconds(seconds + 30)), 0)
        << "the listener failed: " << listener.Output();
    Heard heard;
    std::istringstream lines(listener.Output());
    for (std::string line; std::getline(lines, line);) {
      const auto fields = Fields(line, "event description");
      if (!fields.empty()) heard.said[fields.at("child")].push_back(fields.at("says"));
    }
    const auto began = Fields(listener.Output(), "listening");
    const auto counter = LongNumber(began, "counter"), frequency = LongNumber(began, "frequency");
    if (counter && frequency) {
      heard.from = e2e::WineCounterOnTestsClock(*counter, *frequency, e2e::MonotonicAheadOfRaw());
    }
    return heard;
  };
  // From the first tick on, which comes a second after the window.
  ASSERT_GE(Watch(3000ms, 1, 2).size(), 2U) << "no tick came";
  static constexpr int kSeconds = 3;
  // The program's ticks while the listener listened, once it has told of
  // them all (one stamped after `until` was awaited).
  const auto ticksWhile = [this](const Heard& heard) {
    const Clock::time_point until = *heard.from + std::chrono::seconds(kSeconds);
    const e2e::Reported reported =
        e2e::AwaitTicksReported([this] { return program_->Output(); }, started_,
                                until + std::chrono::milliseconds(kPeriod), kPeriod);
    EXPECT_TRUE(reported.ticks.why.empty()) << reported.ticks.why;
    std::vector<Change> ticks;
    std::copy_if(
        reported.ticks.ticks.begin(), reported.ticks.ticks.end(), std::back_inserter(ticks),
        [&](const Change& tick) { return tick.earliest >= *heard.from && tick.earliest <= until; });
    return ticks;
  };
  auto heard = listen(kSeconds);
  ASSERT_TRUE(heard.from) << "the listener did not tell when it began";
  const Clock::time_point until = *heard.from + std::chrono::seconds(kSeconds);
  const std::vector<Change> served = ticksWhile(heard);
  // The meters' reports of the same time, read once they are up to date:
  // the meter under Wine wakes within 10 ms of a hold-up's end.
  std::this_thread::sleep_for(100ms);
  const e2e::Allowance allowance = e2e::TickAllowance(emulated);
  // Each period the machine or Wine was held back there, a tick fewer may
  // come; and a change the pacing put off (after a late tick) waits for the
  // pacing's own timer, which a hold-up may keep back until the next change
  // has come: one announcement then tells of both.
  const std::size_t held =
      e2e::PlacesHeld(allowance, *heard.from - std::chrono::milliseconds(kPeriod), until, kPeriod);
  // Else the checks below would pass a program that made no tick.
  const auto places = static_cast<std::size_t>(kSeconds * 1000 / kPeriod);
  EXPECT_GE(served.size() + 1 + held, places)
      << "the program hardly ticked while it was listened to";
  // Every tick changes both lamps, and each change is announced as it is
  // served, or put off until 250 ms after the one before: all are heard
  // but those announced in the last 50 ms, which the listener's clock,
  // coarser than the counter, may put after the time listened.
  std::size_t owed = 0;
  for (std::size_t i = 0; i < served.size(); ++i) {
    const Clock::duration putOff =
        i == 0 ? Clock::duration{}
               : std::max(Clock::duration{},
                          Clock::duration{250ms} - (served[i].earliest - served[i - 1].earliest));
    if (served[i].earliest + putOff <= until - 50ms) ++owed;
  }
  for (const auto& [child, colours] :
       {std::pair<std::string, std::set<std::string>>{"1", {"black", "red"}},
        {"2", {"black", "green"}}}) {
    EXPECT_GE(heard.said[child].size() + held, owed)
        << "lamp " << child << " was not heard at every change: " << heard.said[child].size()
        << " of the " << owed << " the program made while it was listened to, " << held
        << " periods held";
    std::set<std::string> said(heard.said[child].begin(), heard.said[child].end());
    said.erase("-");
    EXPECT_EQ(said, colours) << "lamp " << child;
  }

  Click({place_.client.x + 100, place_.client.y + 88});  // the face: the slider takes the focus
  x_.PressKey("End");                                    // a 1 ms beat
  heard = listen(kSeconds);
  ASSERT_TRUE(heard.from) << "the listener did not tell when it began";
  const std::size_t fastTicks = ticksWhile(heard).size();
  std::this_thread::sleep_for(100ms);
  const double fastHeldMs = e2e::HeldMs(e2e::TickAllowance(emulated), *heard.from,
                                        *heard.from + std::chrono::seconds(kSeconds));
  // Far more changes than may be announced, or the upper bound below
  // tests nothing; and some heard. Both unless the machine was held for
  // half the time.
  constexpr std::size_t kMostAnnounced = 4 * kSeconds + 1;
  const bool ranMostly = fastHeldMs < kSeconds * 500;
  EXPECT_TRUE(!ranMostly || fastTicks > 2 * kMostAnnounced)
      << "too few changes for the bound on announcements to mean anything: " << fastTicks;
  for (const char* child : {"1", "2"}) {
    EXPECT_TRUE(!ranMostly || heard.said[child].size() >= 2)
        << "lamp " << child << " was not heard at a 1 ms beat";
    EXPECT_LE(heard.said[child].size(), kMostAnnounced)
        << "lamp " << child << " announced too often";
  }
  CloseAndExpectExitZero();
}

TEST_F(WineDesktop, AssistiveTechnologyFindsTheSliderAndEachLampsColour) {
  ASSERT_NO_FATAL_FAILURE(Start({wine, beatExe}));
  std::set<std::string> leftSeen, rightSeen;
  // Each reading is a Wine process of its own: the bound is wide.
  const auto end = Clock::now() + 15s;
  while ((leftSeen.size() < 2 || rightSeen.size() < 2) && Clock::now() < end) {
    const std::string out = Inspect("accessible");
    ASSERT_EQ(Number(Fields(out, "children"), "count"), 4) << out;
    ASSERT_EQ(Number(Fields(out, "reading"), "settled"), 1) << "no two readings agreed:\n" << out;
    auto shape1 = Fields(out, "element id=1");
    auto shape2 = Fields(out, "element id=2");
    auto slider = Fields(out, "element id=3");
    auto label = Fields(out, "element id=4");
    EXPECT_EQ(shape1["role"], "graphic");
    EXPECT_EQ(shape1["name"], "Shape1");
    EXPECT_EQ(shape2["role"], "graphic");
    EXPECT_EQ(shape2["name"], "Shape2");
    const std::string left = shape1["description"], right = shape2["description"];
    EXPECT_TRUE(left == "black" || left == "red") << "the left lamp says " << left;
    EXPECT_TRUE(right == "black" || right == "green") << "the right lamp says " << right;
    EXPECT_FALSE(left != "black" && right != "black") << "both lamps lit in one reading";
    leftSeen.insert(left);
    rightSeen.insert(right);
    EXPECT_EQ(slider["role"], "slider");
    EXPECT_EQ(slider["name"], "bpm");
    EXPECT_EQ(slider["value"], "700");
    EXPECT_EQ(label["role"], "statictext");
    EXPECT_EQ(label["name"], "bpm");
    // The system's own object of the slider, where there is one, takes
    // its name from the static text just before it.
    const auto before = Fields(out, "before-slider");
    EXPECT_EQ(before.at("class"), "Static");
    EXPECT_EQ(before.at("text"), "bpm");
    // The slider is a child object: the system's object of its window
    // (Wine gives none for the label's).
    EXPECT_EQ(Fields(out, "child-object id=3")["window-class"], "msctls_trackbar32");
    EXPECT_TRUE(Fields(out, "child-object id=1").empty()) << "a lamp has no window of its own";
    // Met at a point, or with the focus, the slider is that object too.
    EXPECT_EQ(Fields(out, "hit-slider")["kind"], "dispatch");
    EXPECT_EQ(Fields(out, "hit-slider")["class"], "msctls_trackbar32");
    const auto focus = Fields(out, "focus");
    if (focus.at("kind") != "none") {
      EXPECT_EQ(focus.at("class"), "msctls_trackbar32");
    }
    if (HasFailure()) break;
  }
  // The descriptions follow the lamps: each said both of its colours.
  EXPECT_EQ(leftSeen.size(), 2U) << "the left lamp's description did not change";
  EXPECT_EQ(rightSeen.size(), 2U) << "the right lamp's description did not change";
  CloseAndExpectExitZero();
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Measures the machine's hold-ups from the start, for every watch's
  // allowance.
  e2e::MachineStalls();
  int first = 1;
  const std::string allowance = "--emulated-allowance=";
  const std::string holdUps = "--wine-hold-ups=";
  std::string holdUpsExe;
  for (; first < argc; ++first) {
    const std::string option = argv[first];
    if (option.rfind(allowance, 0) == 0) {
      const std::string value = option.substr(allowance.size());
      emulated = e2e::Allowance{std::stod(value), std::stod(value.substr(value.find(',') + 1))};
    } else if (option.rfind(holdUps, 0) == 0) {
      holdUpsExe = option.substr(holdUps.size());
    } else {
      break;
    }
  }
  if (argc - first != 4) {
    std::fprintf(stderr,
                 "usage: %s [%sLAG_MS,MOST_LATE_MS] [%sHOLD_UPS_EXE] WINE BEAT_EXE PROBE_EXE "
                 "INSPECT_EXE\n",
                 argv[0], allowance.c_str(), holdUps.c_str());
    return 2;
  }
  wine = argv[first];
  beatExe = argv[first + 1];
  probeExe = argv[first + 2];
  inspectExe = argv[first + 3];
  if (std::string why; !holdUpsExe.empty() && !e2e::StartWineHoldUpMeter(wine, holdUpsExe, why)) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 2;
  }
  return RUN_ALL_TESTS();
}
