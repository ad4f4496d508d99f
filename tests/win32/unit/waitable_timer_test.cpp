// Timers on systems that refuse high-resolution ones (before Windows 10
// 1803): the refusal is made here by asking for the system's resolution.

#include <gtest/gtest.h>

#include "ui/win32/win32_waitable_timer.h"

namespace {

using ui::win32::WaitableTimer;

TEST(WaitableTimer, WhereHighResolutionIsRefusedItHoldsTheSystemTimerAtOneMillisecond) {
  WaitableTimer timer(WaitableTimer::Resolution::System);
  ASSERT_NE(timer.Handle(), nullptr);
  EXPECT_TRUE(timer.RaisedSystemResolution());
  LARGE_INTEGER due;
  due.QuadPart = -20'000;  // 2 ms from now, in 100 ns units
  ASSERT_TRUE(SetWaitableTimer(timer.Handle(), &due, 0, nullptr, nullptr, FALSE));
  EXPECT_EQ(WaitForSingleObject(timer.Handle(), 5000), static_cast<DWORD>(WAIT_OBJECT_0));
}

TEST(WaitableTimer, AHighResolutionOneLeavesTheSystemTimerAlone) {
  // Wine, like Windows 10 1803 and later, gives high-resolution timers.
  WaitableTimer timer;
  ASSERT_NE(timer.Handle(), nullptr);
  EXPECT_FALSE(timer.RaisedSystemResolution());
}

}  // namespace
