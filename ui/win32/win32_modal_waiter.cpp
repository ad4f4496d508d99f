#include "ui/win32/win32_modal_waiter.h"

namespace ui::win32 {

ModalWaiter::Entry::Entry(HANDLE original, std::uintptr_t id) : id(id) {
  HANDLE process = GetCurrentProcess();
  if (!DuplicateHandle(process, original, process, &handle, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    handle = nullptr;
  }
}

ModalWaiter::Entry::~Entry() {
  if (handle) CloseHandle(handle);
}

ModalWaiter::ModalWaiter(HWND target, UINT message) : target_(target), message_(message) {
  wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (wake_) thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
}

ModalWaiter::~ModalWaiter() {
  if (thread_) {
    AcquireSRWLockExclusive(&lock_);
    quitting_ = true;
    ReleaseSRWLockExclusive(&lock_);
    SetEvent(wake_);
    // It ends at once when told to, as it only ever waits for handles; what
    // it uses is freed below, so it must have ended first.
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
  }
  if (wake_) CloseHandle(wake_);
}

void ModalWaiter::SetEntries(std::vector<std::shared_ptr<Entry>> entries) {
  AcquireSRWLockExclusive(&lock_);
  entries_.swap(entries);
  ReleaseSRWLockExclusive(&lock_);
  SetEvent(wake_);
  // `entries` now holds the old list: the thread keeps its own references
  // to what it still waits for.
}

void ModalWaiter::SetWaiting(bool waiting) {
  AcquireSRWLockExclusive(&lock_);
  const bool changed = waiting_ != waiting;
  waiting_ = waiting;
  ReleaseSRWLockExclusive(&lock_);
  if (changed) SetEvent(wake_);
}

DWORD WINAPI ModalWaiter::Run(void* self) {
  static_cast<ModalWaiter*>(self)->Serve();
  return 0;
}

void ModalWaiter::Serve() {
  std::vector<std::shared_ptr<Entry>> entries;  // what the wait below names
  std::vector<HANDLE> wait{wake_};              // the wake-up first: it wins ties
  for (;;) {
    const auto count = static_cast<DWORD>(wait.size());
    const DWORD woken = WaitForMultipleObjects(count, wait.data(), FALSE, INFINITE);
    if (woken > WAIT_OBJECT_0 && woken < WAIT_OBJECT_0 + count) {
      Entry& entry = *entries[woken - WAIT_OBJECT_0 - 1];
      if (!entry.sent.exchange(true) &&
          !SendNotifyMessageW(target_, message_, static_cast<WPARAM>(entry.id), 0)) {
        entry.sent = false;
      }
      continue;
    }
    // Woken to look again, or a wait that failed: waits only for the
    // wake-up until what it names changes.
    AcquireSRWLockShared(&lock_);
    if (quitting_) {
      ReleaseSRWLockShared(&lock_);
      return;
    }
    const bool waiting = waiting_ && woken == WAIT_OBJECT_0;
    entries = waiting ? entries_ : std::vector<std::shared_ptr<Entry>>{};
    ReleaseSRWLockShared(&lock_);
    wait.resize(1);
    for (const auto& entry : entries) wait.push_back(entry->handle);
  }
}

}  // namespace ui::win32
