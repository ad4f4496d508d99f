// The desktop's message loop when its handles are always due, as a tick
// slower than its period leaves them: each handle and the message queue
// still get their turns.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "tests/win32/unit/test_desktop.h"

namespace {

using ui::win32::Win32Desktop;

// An event that stays set: due again as soon as it has been served.
class AlwaysDue : public ui::win32::Waitable {
 public:
  AlwaysDue() : event_(CreateEventW(nullptr, TRUE, TRUE, nullptr)) {}
  ~AlwaysDue() { CloseHandle(event_); }
  AlwaysDue(const AlwaysDue&) = delete;
  AlwaysDue& operator=(const AlwaysDue&) = delete;

  HANDLE Handle() const override { return event_; }
  void Signalled() noexcept override {
    ++served;
    if (onServed) onServed();
  }

  long served = 0;
  void (*onServed)() = nullptr;

 private:
  HANDLE event_;
};

constexpr long kServedBeforeTheMessage = 50;

AlwaysDue first, second;
HWND receiver = nullptr;
bool posted = false;
bool gaveUp = false;
bool servedWhileDue = false;
long firstAtMessage = -1, secondAtMessage = -1;
ULONGLONG giveUpAt = 0;

LRESULT CALLBACK Receive(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_APP) return DefWindowProcW(window, message, wParam, lParam);
  servedWhileDue = !gaveUp;
  firstAtMessage = first.served;
  secondAtMessage = second.served;
  win32_tests::Desktop().QuitLoop();
  return 0;
}

// Posts the message once the handles have had many turns between them; stops them after
// a while, so that the loop ends even if it never serves its queue while
// they are due (only a bound, not a measure).
void PostThenGiveUpInTime() {
  if (!posted && first.served + second.served >= kServedBeforeTheMessage) {
    posted = PostMessageW(receiver, WM_APP, 0, 0);
  }
  if (gaveUp || GetTickCount64() < giveUpAt) return;
  gaveUp = true;
  win32_tests::Desktop().Unwatch(first);
  win32_tests::Desktop().Unwatch(second);
  win32_tests::Desktop().QuitLoop();
}

// Runs the desktop's loop with both handles always due, each serve calling
// `onServed`, messages going to a window whose procedure is `receive`,
// until `onServed` quits it; `forMs` is when it should.
void RunWithHandlesAlwaysDue(WNDPROC receive, const wchar_t* className, ULONGLONG forMs,
                             void (*onServed)()) {
  WNDCLASSEXW receiverClass{};
  receiverClass.cbSize = sizeof receiverClass;
  receiverClass.lpfnWndProc = receive;
  receiverClass.hInstance = GetModuleHandleW(nullptr);
  receiverClass.lpszClassName = className;
  RegisterClassExW(&receiverClass);
  receiver = CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             receiverClass.hInstance, nullptr);
  ASSERT_NE(receiver, nullptr);

  Win32Desktop& desktop = win32_tests::Desktop();
  first.served = second.served = 0;
  ASSERT_TRUE(desktop.Watch(first));
  ASSERT_TRUE(desktop.Watch(second));
  giveUpAt = GetTickCount64() + forMs;
  first.onServed = second.onServed = onServed;
  desktop.RunLoop();
  first.onServed = second.onServed = nullptr;
  desktop.Unwatch(first);
  desktop.Unwatch(second);
  DestroyWindow(receiver);
}

TEST(MessageLoop, HandlesAlwaysDueAreServedInTurnAndLeaveTheQueueItsTurn) {
  ASSERT_NO_FATAL_FAILURE(
      RunWithHandlesAlwaysDue(Receive, L"MessageLoopTestReceiver", 10'000, PostThenGiveUpInTime));

  EXPECT_TRUE(servedWhileDue) << "the queue had no turn while the handles were due ("
                              << first.served << " and " << second.served << " served)";
  EXPECT_LE(std::labs(firstAtMessage - secondAtMessage), 1)
      << "one handle waited behind the other: " << firstAtMessage << " and " << secondAtMessage;
}

// While handles keep winning the wait, the loop looks at its queue about
// once a display frame, not after every handle: under Wine each look is a
// call to the server, and a beat faster than the screen would pay one a
// tick. Each serve posts a message unless one is waiting, so a loop that
// looks after every handle delivers about one per serve.
long deliveries = 0;
bool waiting = false;

LRESULT CALLBACK Count(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_APP) return DefWindowProcW(window, message, wParam, lParam);
  ++deliveries;
  waiting = false;
  return 0;
}

void PostUnlessWaitingThenStopInTime() {
  if (!waiting) waiting = PostMessageW(receiver, WM_APP, 0, 0);
  if (GetTickCount64() < giveUpAt) return;
  win32_tests::Desktop().Unwatch(first);
  win32_tests::Desktop().Unwatch(second);
  win32_tests::Desktop().QuitLoop();
}

TEST(MessageLoop, WhileHandlesKeepWinningItLooksAtItsQueueAboutOnceAFrame) {
  ASSERT_NO_FATAL_FAILURE(RunWithHandlesAlwaysDue(Count, L"MessageLoopTestCounter", 500,
                                                  PostUnlessWaitingThenStopInTime));

  const long served = first.served + second.served;
  // 500 ms is about 30 frames; a few times that leaves room for a slow
  // machine and stays far below one look per serve.
  EXPECT_GE(deliveries, 1) << "the queue had no turn while the handles were due";
  EXPECT_LE(deliveries, 120) << "it looked at its queue " << deliveries << " times in 500 ms, "
                             << "while it served " << served << " handles";
  EXPECT_GT(served, 4 * deliveries) << "it looked at its queue about once a handle";
}

// However the loop is asked to quit, it ends, and once: the next run of it
// is not ended by a quit message left over, nor by the first run's asking.
// A loop of the system's may take the quit message as its own: the loop
// ends all the same. A thread timer posts a quit itself after 5 s, whatever
// the desktop does, so that a loop that waits on ends (only a bound); and a
// loop that ends on no quit message at all ends the test after 20 s.
enum class QuitFrom { AMessage, AHandle, ALoopThatTakesTheQuit };

QuitFrom quitFrom = QuitFrom::AMessage;
bool nestedLoopEnded = false;
bool bound = false;
bool secondRunsTimer = false;

LRESULT CALLBACK QuitOnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_APP) return DefWindowProcW(window, message, wParam, lParam);
  win32_tests::Desktop().QuitLoop();
  if (quitFrom != QuitFrom::ALoopThatTakesTheQuit) return 0;
  MSG nested;
  while (GetMessageW(&nested, nullptr, 0, 0) > 0) DispatchMessageW(&nested);
  nestedLoopEnded = true;
  return 0;
}

void QuitOnServed() {
  win32_tests::Desktop().Unwatch(first);
  win32_tests::Desktop().QuitLoop();
}

void CALLBACK QuitAfterTheBound(HWND, UINT, UINT_PTR, DWORD) {
  bound = true;
  PostQuitMessage(0);
}

void CALLBACK QuitTheSecondRun(HWND, UINT, UINT_PTR, DWORD) {
  secondRunsTimer = true;
  PostQuitMessage(0);
}

DWORD WINAPI EndTheTestUnlessSet(void* ended) {
  if (WaitForSingleObject(static_cast<HANDLE>(ended), 20000) == WAIT_OBJECT_0) return 0;
  std::fputs("the desktop's loop did not end within 20 s\n", stderr);
  std::fflush(stderr);
  ExitProcess(3);
}

// Runs the desktop's loop with a thread timer of `ms` calling `quit`.
void RunLoopWithTimer(UINT ms, TIMERPROC quit) {
  const UINT_PTR timer = SetTimer(nullptr, 0, ms, quit);
  ASSERT_NE(timer, 0U);
  HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(ended, nullptr);
  HANDLE watchdog = CreateThread(nullptr, 0, EndTheTestUnlessSet, ended, 0, nullptr);
  ASSERT_NE(watchdog, nullptr);
  win32_tests::Desktop().RunLoop();
  SetEvent(ended);
  WaitForSingleObject(watchdog, 5000);  // it ends at once now
  CloseHandle(watchdog);
  CloseHandle(ended);
  KillTimer(nullptr, timer);
}

class QuitLoop : public ::testing::TestWithParam<QuitFrom> {};

TEST_P(QuitLoop, EndsTheLoopOnce) {
  quitFrom = GetParam();
  nestedLoopEnded = bound = secondRunsTimer = false;
  WNDCLASSEXW receiverClass{};
  receiverClass.cbSize = sizeof receiverClass;
  receiverClass.lpfnWndProc = QuitOnMessage;
  receiverClass.hInstance = GetModuleHandleW(nullptr);
  receiverClass.lpszClassName = L"MessageLoopTestQuitter";
  RegisterClassExW(&receiverClass);
  HWND window = CreateWindowExW(0, receiverClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                nullptr, receiverClass.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  const struct Destroy {
    HWND window;
    ~Destroy() { DestroyWindow(window); }
  } destroy{window};

  if (quitFrom == QuitFrom::AHandle) {
    first.onServed = QuitOnServed;
    ASSERT_TRUE(win32_tests::Desktop().Watch(first));
  } else {
    ASSERT_TRUE(PostMessageW(window, WM_APP, 0, 0));
  }
  ASSERT_NO_FATAL_FAILURE(RunLoopWithTimer(5000, QuitAfterTheBound));
  first.onServed = nullptr;
  win32_tests::Desktop().Unwatch(first);
  EXPECT_FALSE(bound) << "the loop went on after it was asked to quit";
  if (quitFrom == QuitFrom::ALoopThatTakesTheQuit) {
    EXPECT_TRUE(nestedLoopEnded);
  }

  ASSERT_NO_FATAL_FAILURE(RunLoopWithTimer(300, QuitTheSecondRun));
  EXPECT_TRUE(secondRunsTimer) << "the next run of the loop ended at once";
}

INSTANTIATE_TEST_SUITE_P(From, QuitLoop,
                         ::testing::Values(QuitFrom::AMessage, QuitFrom::AHandle,
                                           QuitFrom::ALoopThatTakesTheQuit),
                         [](const ::testing::TestParamInfo<QuitFrom>& info) {
                           switch (info.param) {
                             case QuitFrom::AMessage:
                               return "AMessage";
                             case QuitFrom::AHandle:
                               return "AHandle";
                             case QuitFrom::ALoopThatTakesTheQuit:
                               return "ALoopThatTakesTheQuit";
                           }
                           return "Unknown";
                         });

}  // namespace
