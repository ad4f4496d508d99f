// The repaint throttle when the signal of its timer is never served, as
// happens when the desktop's waiter drops it.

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

    // No loop serves the timer's signal: it is lost. Well after it was due,
    // the next change must not wait for it.
    Sleep(200);
    throttle.Request({20, 20, 30, 30});
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(window, &update, FALSE)) << "the repaints stopped for good";
    EXPECT_EQ(update.left, 0);
    EXPECT_EQ(update.bottom, 30);
  }
  DestroyWindow(window);
}

}  // namespace
