// The Qt desktop's timer on the real clock, checked only for what holds
// however busy the machine is: every wait has a bound, and no check depends on
// how soon the loop gets to run.

#include <gtest/gtest.h>
#include <sys/timerfd.h>

#include <QApplication>
#include <QTest>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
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

// The timerfds this process holds.
std::set<int> TimerFds() {
  std::set<int> fds;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path(), error) == "anon_inode:[timerfd]") {
      fds.insert(std::stoi(entry.path().filename().string()));
    }
  }
  return fds;
}

// A timer peer and, beside it, the kernel's record of its timer: the
// timerfd the peer made, found among the process's descriptors.
struct TimerUnderTest {
  Recorder recorder;
  std::set<int> others = TimerFds();
  ui::qt::QtTimerPeer timer{recorder};
  int fd = [this] {
    for (int fd : TimerFds()) {
      if (!others.contains(fd)) return fd;
    }
    return -1;
  }();

  // The next expiry the kernel holds, on the clock NowNs reads, as the
  // earliest and latest it can be: the kernel counts from a moment between
  // the two readings around its answer.
  std::pair<std::int64_t, std::int64_t> NextExpiry() const {
    itimerspec held{};
    const std::int64_t before = NowNs();
    EXPECT_EQ(timerfd_gettime(fd, &held), 0) << "the kernel did not answer: " << strerror(errno);
    const std::int64_t after = NowNs();
    const std::int64_t left = held.it_value.tv_sec * 1'000'000'000LL + held.it_value.tv_nsec;
    return {before + left, after + left};
  }

  bool Disarmed() const {
    itimerspec held{};
    // Unanswered, nothing is known to be disarmed.
    if (timerfd_gettime(fd, &held) != 0) return false;
    return held.it_value.tv_sec == 0 && held.it_value.tv_nsec == 0;
  }
};

// The kernel arms the timer somewhere between the two readings around Start,
// so a reading taken just before Start bounds every deadline from below: by
// any moment t, at most (t - before) / period deadlines have passed. Checks
// built on that bound hold however late the loop runs.
constexpr std::int64_t kMs = 1'000'000;

TEST(QtTimer, FiresOnItsGridNeverEarlyAndNeverMoreThanOncePerDeadline) {
  TimerUnderTest t;
  ASSERT_GE(t.fd, 0) << "the timer made no timerfd";
  const std::int64_t before = NowNs();
  ASSERT_TRUE(t.timer.Start(10));
  const std::int64_t after = NowNs();
  // A busy stretch: the loop does not run for 35 ms, so at least three
  // deadlines pass before the first read, and they make one tick.
  std::this_thread::sleep_for(std::chrono::milliseconds(35));
  ASSERT_TRUE(QTest::qWaitFor([&] { return t.recorder.at.size() >= 10; }, 5000));

  // However late the ticks were handled, the kernel's next deadline is still
  // on the grid start + n x period: no tick re-armed the timer from its own
  // moment.
  const auto [earliest, latest] = t.NextExpiry();
  const std::int64_t period = 10 * kMs;
  // The start lies between `before` and `after`: the last multiple of the
  // period up to `latest - before` is the one that must fit.
  const std::int64_t n = (latest - before) / period;
  EXPECT_GE(n * period, earliest - after)
      << "the next deadline lies " << (earliest - after - n * period) / 1000
      << " us past the grid start + n x 10 ms";
  EXPECT_GT(n, static_cast<std::int64_t>(t.recorder.at.size()))
      << "the next deadline is one already ticked";
  t.timer.Stop();
  EXPECT_TRUE(t.Disarmed()) << "the kernel still holds a deadline after Stop";

  constexpr std::int64_t missedInTheBusyStretch = 2;
  for (std::size_t tick = 1; tick <= t.recorder.at.size(); ++tick) {
    const std::int64_t deadlinesAtMost = (t.recorder.at[tick - 1] - before) / period;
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
