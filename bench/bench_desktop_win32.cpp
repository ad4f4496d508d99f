#include <cstring>
#include <string>
#include <utility>

#include "bench/bench_desktop.h"
#include "ui/win32/win32_desktop.h"

namespace bench {

namespace {

// The desktop with its loop replaced by one of the kind the system runs
// while a caption button is held: it reads only mouse messages, so every
// tick comes through the waiter thread, sent.
class SystemLoopDesktop : public ui::win32::Win32Desktop {
 public:
  void RunLoop() override {
    EnterModalLoop();
    MSG message;
    // WM_QUIT comes whatever the filter.
    while (GetMessageW(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST) > 0) {
      DispatchMessageW(&message);
    }
    LeaveModalLoop();
  }
};

template <class Loop>
class Win32BenchDesktop : public BenchDesktop {
 public:
  explicit Win32BenchDesktop(std::string name) : name_(std::move(name)) {}
  ui::Desktop& Desktop() override { return desktop_; }
  long LampPaints() const override { return -1; }
  std::string Name() const override { return name_; }

 private:
  Loop desktop_;
  std::string name_;
};

}  // namespace

// `--system-loop` runs the beat inside a loop of the system's kind.
std::unique_ptr<BenchDesktop> OpenBenchDesktop(int& argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--system-loop") != 0) continue;
    for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
    --argc;
    return std::make_unique<Win32BenchDesktop<SystemLoopDesktop>>("win32-system-loop");
  }
  return std::make_unique<Win32BenchDesktop<ui::win32::Win32Desktop>>("win32");
}

}  // namespace bench
