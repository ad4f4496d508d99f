#include "bench/bench_desktop.h"
#include "ui/win32/win32_desktop.h"

namespace bench {

namespace {

class Win32BenchDesktop : public BenchDesktop {
 public:
  ui::Desktop& Desktop() override { return desktop_; }
  long LampPaints() const override { return -1; }
  std::string Name() const override { return "win32"; }

 private:
  ui::win32::Win32Desktop desktop_;
};

}  // namespace

std::unique_ptr<BenchDesktop> OpenBenchDesktop(int& /*argc*/, char** /*argv*/) {
  return std::make_unique<Win32BenchDesktop>();
}

}  // namespace bench
