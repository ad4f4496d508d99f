// The Qt desktop's timer and repaint throttle, on the real clock, checked
// only for what holds however busy the machine is.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <thread>
#include <vector>

#include "ui/qt/qt_timer.h"

namespace {
std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

namespace {

struct Recorder : ui::TimerListener {
  std::vector<std::int64_t> at;
  std::function<void()> onFire;
  void TimerFired() noexcept override {
    at.push_back(NowNs());
    if (onFire) onFire();
  }
};

TEST(QtTimer, FiresOnItsGridNeverEarlyAndNeverMoreThanOncePerDeadline) {
  Recorder recorder;
  ui::qt::QtTimerPeer timer(recorder);
  const std::int64_t start = NowNs();
  ASSERT_TRUE(timer.Start(10));
  // A busy stretch: the loop does not run for 35 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(35));
  QTest::qWait(300);
  timer.Stop();

  ASSERT_GE(recorder.at.size(), 10U);
  EXPECT_LE(recorder.at.size(), 31U) << "missed deadlines are not made up";
  std::int64_t previousSlot = 0;
  for (std::int64_t at : recorder.at) {
    const std::int64_t slot = (at - start) / 10'000'000;  // deadlines passed at that moment
    EXPECT_GE(slot, 1) << "a tick before its first deadline";
    EXPECT_GT(slot, previousSlot) << "two ticks for one deadline";
    previousSlot = slot;
  }
}

TEST(QtTimer, ARestartOverAnUnreadExpiryWaitsAFullNewPeriod) {
  Recorder recorder;
  ui::qt::QtTimerPeer timer(recorder);
  ASSERT_TRUE(timer.Start(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(5));  // expired, not yet read
  ASSERT_TRUE(timer.Start(60));
  const std::int64_t restartedAt = NowNs();
  QTest::qWait(200);
  timer.Stop();
  ASSERT_FALSE(recorder.at.empty());
  EXPECT_GE(recorder.at.front() - restartedAt, 60'000'000) << "the first tick came early";
}

TEST(QtTimer, ARestartFromTheHandlerSetsTheNewPeriodFromThatMoment) {
  Recorder recorder;
  ui::qt::QtTimerPeer timer(recorder);
  std::int64_t restartedAt = 0;
  recorder.onFire = [&] {
    if (recorder.at.size() == 1) {
      ASSERT_TRUE(timer.Start(50));
      restartedAt = NowNs();
    }
  };
  ASSERT_TRUE(timer.Start(5));
  QTest::qWait(200);
  timer.Stop();
  ASSERT_GE(recorder.at.size(), 3U);
  EXPECT_GE(recorder.at[1] - restartedAt, 50'000'000) << "the old 5 ms period did not go on";
}

}  // namespace
