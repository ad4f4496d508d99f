// The repaint throttle when the signal of its timer is lost: the desktop's
// waiter takes it, in a loop of the system's, and drops it, as it does one
// that comes while the signal before it is still being served.

#include <gtest/gtest.h>

#include "tests/win32/unit/test_desktop.h"
#include "ui/win32/win32_repaint_throttle.h"

namespace {

TEST(RepaintThrottle, ARequestLongAfterItsTimerWasDueRepaintsAtOnce) {
  // Shown: a hidden window keeps no area to repaint.
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  {
    ui::win32::RepaintThrottle throttle(win32_tests::Desktop(), window);
    throttle.Painted();  // just now: a change waits for the next frame
    ValidateRect(window, nullptr);
    throttle.Request({0, 0, 10, 10});
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE)) << "a change was not put off";

    // The waiter takes the timer's signal (the wait resets the timer) and
    // nobody serves what it sends: the signal is lost. Well after it was
    // due, the next change must not wait for it.
    win32_tests::Desktop().EnterModalLoop();
    Sleep(200);
    win32_tests::Desktop().LeaveModalLoop();
    throttle.Request({20, 20, 30, 30});
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(window, &update, FALSE)) << "the repaints stopped for good";
    EXPECT_EQ(update.left, 0);
    EXPECT_EQ(update.bottom, 30);
  }
  // What the waiter sent meanwhile finds its entry gone, and is dropped.
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  DestroyWindow(window);
}

}  // namespace
