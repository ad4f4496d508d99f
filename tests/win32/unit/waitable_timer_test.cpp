// Timers on systems that refuse high-resolution ones (before Windows 10
// 1803): the refusal is made here by asking for the system's resolution,
// and the system timer's resolution is counted, not changed.

#include <gtest/gtest.h>

#include "ui/win32/win32_waitable_timer.h"

namespace {

using ui::win32::WaitableTimer;

int asked = 0, givenBack = 0;
MMRESULT answer = TIMERR_NOERROR;  // what asking for 1 ms ticks gets
MMRESULT WINAPI Ask(UINT /*milliseconds*/) {
  ++asked;
  return answer;
}
MMRESULT WINAPI GiveBack(UINT /*milliseconds*/) {
  ++givenBack;
  return TIMERR_NOERROR;
}

struct Case {
  const char* name;
  WaitableTimer::Resolution wanted;
  MMRESULT answer;
  int asked, givenBack;  // after the timer is gone
};

class SystemTimerResolution : public ::testing::TestWithParam<Case> {};

TEST_P(SystemTimerResolution, IsAskedForOnlyWhereNeededAndGivenBackOnce) {
  asked = givenBack = 0;
  answer = GetParam().answer;
  {
    WaitableTimer timer(GetParam().wanted, {Ask, GiveBack});
    ASSERT_NE(timer.Handle(), nullptr);
    // Whichever kind, the timer runs.
    LARGE_INTEGER due;
    due.QuadPart = -20'000;  // 2 ms from now, in 100 ns units
    ASSERT_TRUE(SetWaitableTimer(timer.Handle(), &due, 0, nullptr, nullptr, FALSE));
    EXPECT_EQ(WaitForSingleObject(timer.Handle(), 5000), static_cast<DWORD>(WAIT_OBJECT_0));
  }
  EXPECT_EQ(asked, GetParam().asked);
  EXPECT_EQ(givenBack, GetParam().givenBack);
}

INSTANTIATE_TEST_SUITE_P(
    Timers, SystemTimerResolution,
    ::testing::Values(
        // Wine, like Windows 10 1803 and later, gives high-resolution timers.
        Case{"HighResolution", WaitableTimer::Resolution::High, TIMERR_NOERROR, 0, 0},
        Case{"Refused", WaitableTimer::Resolution::System, TIMERR_NOERROR, 1, 1},
        Case{"RefusedAndTheSystemSaysNo", WaitableTimer::Resolution::System, TIMERR_NOCANDO, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
