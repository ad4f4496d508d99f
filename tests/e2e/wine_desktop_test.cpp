// The Windows program on Wine's own desktop, where Wine, not an X window
// manager, draws the frame and runs what Windows runs: maximise and restore,
// the move loop, the system menu, a caption button held down, an error box,
// minimise and restore; and a density change while shown, a tick slower than
// its period, and what assistive technology reads. Driven with real mouse and
// key events; the screen is read from the X server, the window's place and
// its accessible objects by a reader program on the same desktop
// (wine_desktop.h), the beat judged by the program's own account of it.
//
//   wine_desktop_test [--wine-hold-ups=HOLD_UPS_EXE] WINE BEAT_EXE PROBE_EXE INSPECT_EXE

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/account.h"
#include "tests/e2e/beat_judge.h"
#include "tests/e2e/beat_watch.h"
#include "tests/e2e/child_process.h"
#include "tests/e2e/inspector_output.h"
#include "tests/e2e/lamps.h"
#include "tests/e2e/stall_meter.h"
#include "tests/e2e/temporary_folder.h"
#include "tests/e2e/wine_desktop.h"
#include "tests/e2e/x_display.h"

namespace {

using namespace std::chrono_literals;
using e2e::Clock;
using e2e::FieldsOf;
using e2e::Lamp;
using e2e::Lamps;
using e2e::LongNumber;
using e2e::Number;
using e2e::Place;
using e2e::WineDesktop;

// Set by main before any test runs.
const std::string& wine = e2e::winePrograms.wine;
const std::string& beatExe = e2e::winePrograms.beatExe;
const std::string& probeExe = e2e::winePrograms.probeExe;
const std::string& inspectExe = e2e::winePrograms.inspectExe;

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
  const e2e::TemporaryFolder folder("beat-probe");
  const std::filesystem::path probe = folder.Path() / "beat.probe.exe";
  std::filesystem::copy_file(probeExe, probe, std::filesystem::copy_options::overwrite_existing);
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
TEST_F(WineDesktop, MinimisedTheBeatGoesOn) {
  ASSERT_NO_FATAL_FAILURE(Start({wine, probeExe, "beat"}));
  // Until the first state and five ticks: a busy machine may hold some
  // back.
  ExpectBeat(6000ms, "before it was minimised", 1, 6);
  // Minimised and restored each in the middle of a gap: a timer started
  // anew on restore is an arming the slider did not ask for, and ticks
  // dropped while minimised are places without a tick, or lamps the
  // program left as they were.
  place_ = Where();
  std::this_thread::sleep_until(judge_->MidGap(Clock::now()));
  const Clock::time_point minimised = Clock::now();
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
      const std::string said = FieldsOf(Inspect("accessible"), "element id=1")["description"];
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
  SystemCommand("r", true);
  ASSERT_TRUE(WaitUntil([](const Place& p) { return !p.minimised; })) << "it was not restored";
  ExpectBeat(6000ms, "restored", 1, 6);
  // From the minimising to the end of that watch: a tick put off while
  // minimised may come only once the window is shown again.
  for (const std::string& fault : judge_->JudgeUnwatched(minimised, judge_->LastWatch().to)) {
    ADD_FAILURE() << "minimised and restored: " << fault;
  }
  CloseAndExpectExitZero();
}

// Moved to a screen of twice the density after the first tick, the window
// is laid out and painted anew at that density, all of it.
TEST_F(WineDesktop, ScaledWhileShownItPaintsAllOfItsNewSize) {
  ASSERT_NO_FATAL_FAILURE(Start({wine, probeExe, "dpi-change"}));
  // Both sides: a reading taken while the system resizes the window can
  // find the new width with the old frame's height (seen under load).
  ASSERT_TRUE(WaitUntil([](const Place& p) {
    return p.client.width == 396 && p.client.height == 272;
  })) << "the window was not scaled; its client area is "
      << place_.client.width << " x " << place_.client.height;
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
  ExpectBeat(6000ms, "at the new size", 2, 5);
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
  ExpectBeat(6000ms, "restored", 2, 5);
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
  const std::vector<e2e::Change> painted =
      e2e::WatchScreen(
          Reader(), 40s, [](const e2e::ScreenWatch& w) { return w.changes.size() >= 5; }, 20ms)
          .changes;
  EXPECT_GE(painted.size(), 5U) << "the lamps were not painted anew";
  Click({place_.client.x + 100, place_.client.y + 88});  // the face: the slider takes the focus
  // One step slower: a 2 ms period, still shorter than the tick.
  x_.PressKey("Left");
  const auto slider = [this] { return FieldsOf(Inspect("accessible"), "element id=3")["value"]; };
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
      const auto fields = FieldsOf(line, "event description");
      if (!fields.empty()) heard.said[fields.at("child")].push_back(fields.at("says"));
    }
    const auto began = FieldsOf(listener.Output(), "listening");
    const auto counter = LongNumber(began, "counter"), frequency = LongNumber(began, "frequency");
    if (counter && frequency) {
      heard.from = e2e::WineCounterOnTestsClock(*counter, *frequency, e2e::MonotonicAheadOfRaw());
    }
    return heard;
  };
  // From the first tick on, which comes a second after the window.
  ASSERT_GE(e2e::WatchScreen(Reader(), 3000ms,
                             [](const e2e::ScreenWatch& w) { return w.changes.size() >= 2; })
                .changes.size(),
            2U)
      << "no tick came";
  static constexpr int kSeconds = 3;
  // A listen counts as a watch does: one the machine was held in is taken
  // again, kWatchTries in all.
  const auto listenUnheld = [&] {
    for (int attempt = 1;; ++attempt) {
      Heard heard = listen(kSeconds);
      if (!heard.from) return heard;
      // The meters' reports of the same time, read once they are up to
      // date: the meter under Wine wakes within 10 ms of a hold-up's end.
      std::this_thread::sleep_for(100ms);
      const bool held = e2e::HeldLongerThanAllowed(e2e::MachineStalls().Stalls(), *heard.from,
                                                   *heard.from + std::chrono::seconds(kSeconds));
      if (!held) return heard;
      if (attempt == e2e::kWatchTries) {
        ADD_FAILURE() << "every one of " << e2e::kWatchTries
                      << " listens was held by the machine: what was heard cannot be judged";
        return Heard{};
      }
    }
  };
  // The program's ticks while the listener listened, once it has told of
  // them all.
  const auto ticksWhile = [this](const Heard& heard) {
    const Clock::time_point until = *heard.from + std::chrono::seconds(kSeconds);
    const e2e::Account account = judge_->AccountAfter(until);
    EXPECT_TRUE(account.fault.empty()) << account.fault;
    std::vector<e2e::Tick> ticks;
    std::copy_if(account.ticks.begin(), account.ticks.end(), std::back_inserter(ticks),
                 [&](const e2e::Tick& tick) { return tick.at >= *heard.from && tick.at <= until; });
    return ticks;
  };
  auto heard = listenUnheld();
  ASSERT_TRUE(heard.from) << "the listener did not tell when it began";
  const Clock::time_point until = *heard.from + std::chrono::seconds(kSeconds);
  const std::vector<e2e::Tick> served = ticksWhile(heard);
  // Else the checks below would pass a program that made no tick.
  const auto places = static_cast<std::size_t>(kSeconds * 1000 / kPeriod);
  EXPECT_GE(served.size() + 1, places) << "the program hardly ticked while it was listened to";
  // Every tick changes both lamps, and each change is announced as it is
  // served, or put off until 250 ms after the one before: all are heard
  // but those announced in the last 50 ms, which the listener's clock,
  // coarser than the counter, may put after the time listened.
  std::size_t owed = 0;
  for (std::size_t i = 0; i < served.size(); ++i) {
    const Clock::duration putOff =
        i == 0 ? Clock::duration{}
               : std::max(Clock::duration{},
                          Clock::duration{250ms} - (served[i].at - served[i - 1].at));
    if (served[i].at + putOff <= until - 50ms) ++owed;
  }
  for (const auto& [child, colours] :
       {std::pair<std::string, std::set<std::string>>{"1", {"black", "red"}},
        {"2", {"black", "green"}}}) {
    EXPECT_GE(heard.said[child].size(), owed)
        << "lamp " << child << " was not heard at every change: " << heard.said[child].size()
        << " of the " << owed << " the program made while it was listened to";
    std::set<std::string> said(heard.said[child].begin(), heard.said[child].end());
    said.erase("-");
    EXPECT_EQ(said, colours) << "lamp " << child;
  }

  Click({place_.client.x + 100, place_.client.y + 88});  // the face: the slider takes the focus
  x_.PressKey("End");                                    // a 1 ms beat
  heard = listenUnheld();
  ASSERT_TRUE(heard.from) << "the listener did not tell when it began";
  const std::size_t fastTicks = ticksWhile(heard).size();
  // Far more changes than may be announced, or the upper bound below
  // tests nothing; and some heard.
  constexpr std::size_t kMostAnnounced = 4 * kSeconds + 1;
  EXPECT_GT(fastTicks, 2 * kMostAnnounced)
      << "too few changes for the bound on announcements to mean anything: " << fastTicks;
  for (const char* child : {"1", "2"}) {
    EXPECT_GE(heard.said[child].size(), 2U) << "lamp " << child << " was not heard at a 1 ms beat";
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
    ASSERT_EQ(Number(FieldsOf(out, "children"), "count"), 4) << out;
    ASSERT_EQ(Number(FieldsOf(out, "reading"), "settled"), 1) << "no two readings agreed:\n" << out;
    auto shape1 = FieldsOf(out, "element id=1");
    auto shape2 = FieldsOf(out, "element id=2");
    auto slider = FieldsOf(out, "element id=3");
    auto label = FieldsOf(out, "element id=4");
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
    const auto before = FieldsOf(out, "before-slider");
    EXPECT_EQ(before.at("class"), "Static");
    EXPECT_EQ(before.at("text"), "bpm");
    // The slider is a child object: the system's object of its window
    // (Wine gives none for the label's).
    EXPECT_EQ(FieldsOf(out, "child-object id=3")["window-class"], "msctls_trackbar32");
    EXPECT_TRUE(FieldsOf(out, "child-object id=1").empty()) << "a lamp has no window of its own";
    // Met at a point, or with the focus, the slider is that object too.
    EXPECT_EQ(FieldsOf(out, "hit-slider")["kind"], "dispatch");
    EXPECT_EQ(FieldsOf(out, "hit-slider")["class"], "msctls_trackbar32");
    const auto focus = FieldsOf(out, "focus");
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
  // Measures the machine's hold-ups from the start: a watch the machine was
  // held in is taken again.
  e2e::MachineStalls();
  int first = 1;
  const std::string holdUps = "--wine-hold-ups=";
  std::string holdUpsExe;
  for (; first < argc; ++first) {
    const std::string option = argv[first];
    if (option.rfind(holdUps, 0) != 0) break;
    holdUpsExe = option.substr(holdUps.size());
  }
  if (argc - first != 4) {
    std::fprintf(stderr, "usage: %s [%sHOLD_UPS_EXE] WINE BEAT_EXE PROBE_EXE INSPECT_EXE\n",
                 argv[0], holdUps.c_str());
    return 2;
  }
  e2e::winePrograms = {argv[first], argv[first + 1], argv[first + 2], argv[first + 3]};
  if (std::string why;
      !holdUpsExe.empty() && !e2e::StartWineHoldUpMeter(e2e::winePrograms.wine, holdUpsExe, why)) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 2;
  }
  return RUN_ALL_TESTS();
}
