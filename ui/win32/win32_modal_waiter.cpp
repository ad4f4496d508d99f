#include "ui/win32/win32_modal_waiter.h"

namespace ui::win32 {

namespace {
// The thread ends within this once told to; it only ever waits or sends.
constexpr DWORD kThreadEndMs = 5000;
}  // namespace

ModalWaiter::ModalWaiter(HWND target, UINT message) : target_(target), message_(message) {
  begin_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  end_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ended_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (begin_ && end_ && ended_) thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
}

ModalWaiter::~ModalWaiter() {
  if (thread_) {
    End();
    quitting_ = true;
    SetEvent(begin_);
    WaitForSingleObject(thread_, kThreadEndMs);
    CloseHandle(thread_);
  }
  for (HANDLE event : {begin_, end_, ended_}) {
    if (event) CloseHandle(event);
  }
}

void ModalWaiter::Begin(const std::vector<HANDLE>& handles) {
  if (!thread_ || waiting_) return;
  handles_ = handles;
  waiting_ = true;
  SetEvent(begin_);
}

void ModalWaiter::End() {
  if (!waiting_) return;
  waiting_ = false;
  ending_ = true;
  SetEvent(end_);
  // The thread may be sending us a signal right now: take what it sends
  // while waiting for it to stop, or neither would go on.
  for (;;) {
    const DWORD woken = MsgWaitForMultipleObjectsEx(1, &ended_, kThreadEndMs, QS_SENDMESSAGE, 0);
    if (woken != WAIT_OBJECT_0 + 1) break;  // ended, or a thread that no longer answers
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  // Left set if the thread stopped on its own (a failed wait).
  ResetEvent(end_);
  ending_ = false;
}

DWORD WINAPI ModalWaiter::Run(void* self) {
  static_cast<ModalWaiter*>(self)->Serve();
  return 0;
}

void ModalWaiter::Serve() {
  for (;;) {
    WaitForSingleObject(begin_, INFINITE);
    if (quitting_) return;
    // The stop comes first: a wait answers the lowest index signalled.
    std::vector<HANDLE> wait{end_};
    wait.insert(wait.end(), handles_.begin(), handles_.end());
    const auto count = static_cast<DWORD>(wait.size());
    for (;;) {
      const DWORD woken = WaitForMultipleObjects(count, wait.data(), FALSE, INFINITE);
      if (woken <= WAIT_OBJECT_0 || woken >= WAIT_OBJECT_0 + count) break;
      // Returns once the user-interface thread has served it, so deadlines
      // that pass meanwhile make one tick, as in the loop's own wait.
      SendMessageW(target_, message_, woken - WAIT_OBJECT_0 - 1, 0);
    }
    SetEvent(ended_);
  }
}

}  // namespace ui::win32
