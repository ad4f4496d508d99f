// The Qt desktop's timer on the real clock, checked only for what holds
// however busy the machine is: every wait has a bound, and no check depends on
// how soon the loop gets to run.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "ui/qt/qt_timer.h"

namespace {
std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct Recorder : ui::TimerListener {
  std::vector<std::int64_t> at;
  std::function<void()> onFire;
  void TimerFired() noexcept override {
    at.push_back(NowNs());
    if (onFire) onFire();
  }
};

// The kernel arms the timer somewhere between the two readings around Start,
// so a reading taken just before Start bounds every deadline from below: by
// any moment t, at most (t - before) / period deadlines have passed. Checks
// built on that bound hold however late the loop runs.
constexpr std::int64_t kMs = 1'000'000;

TEST(QtTimer, FiresOnItsGridNeverEarlyAndNeverMoreThanOncePerDeadline) {
  Recorder recorder;
  ui::qt::QtTimerPeer timer(recorder);
  const std::int64_t before = NowNs();
  ASSERT_TRUE(timer.Start(10));
  // A busy stretch: the loop does not run for 35 ms, so at least three
  // deadlines pass before the first read, and they make one tick.
  std::this_thread::sleep_for(std::chrono::milliseconds(35));
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.at.size() >= 10; }, 5000));
  timer.Stop();

  constexpr std::int64_t missedInTheBusyStretch = 2;
  for (std::size_t tick = 1; tick <= recorder.at.size(); ++tick) {
    const std::int64_t deadlinesAtMost = (recorder.at[tick - 1] - before) / (10 * kMs);
    EXPECT_GE(deadlinesAtMost, static_cast<std::int64_t>(tick) + missedInTheBusyStretch)
        << "tick " << tick << ": a tick came early, twice for one deadline, or made up a "
        << "missed one";
  }
}

TEST(QtTimer, ARestartOverAnUnreadExpiryWaitsAFullNewPeriod) {
  Recorder recorder;
  ui::qt::QtTimerPeer timer(recorder);
  ASSERT_TRUE(timer.Start(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(5));  // expired, not yet read
  const std::int64_t before = NowNs();
  ASSERT_TRUE(timer.Start(60));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.at.empty(); }, 5000));
  timer.Stop();
  EXPECT_GE(recorder.at.front() - before, 60 * kMs) << "the first tick came early";
}

TEST(QtTimer, ARestartFromTheHandlerSetsTheNewPeriodFromThatMoment) {
  Recorder recorder;
  ui::qt::QtTimerPeer timer(recorder);
  std::int64_t before = 0;
  recorder.onFire = [&] {
    if (recorder.at.size() == 1) {
      before = NowNs();
      ASSERT_TRUE(timer.Start(50));
    }
  };
  ASSERT_TRUE(timer.Start(5));
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.at.size() >= 2; }, 5000));
  timer.Stop();
  EXPECT_GE(recorder.at[1] - before, 50 * kMs) << "the old 5 ms period did not go on";
}

}  // namespace
