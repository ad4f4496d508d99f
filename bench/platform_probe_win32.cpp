#include <windows.h>

#include <psapi.h>  // needs windows.h first

#include <chrono>
#include <thread>

#include "bench/platform_probe.h"

namespace bench {

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double CpuSeconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  const auto seconds = [](const FILETIME& t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
                               t.dwLowDateTime) /
           1e7;
  };
  return seconds(kernel) + seconds(user);
}

double ResidentMb() {
  PROCESS_MEMORY_COUNTERS counters{};
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
  return static_cast<double>(counters.WorkingSetSize) / (1024.0 * 1024.0);
}

// Windows has no absolute sleep of finer grain than its timer tick; this is
// the best a plain program gets there.
std::vector<std::int64_t> SleepToDeadlines(double periodMs, std::size_t count) {
  std::vector<std::int64_t> wakes;
  const auto period = std::chrono::nanoseconds(static_cast<std::int64_t>(periodMs * 1e6));
  auto deadline = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < count; ++i) {
    deadline += period;
    std::this_thread::sleep_until(deadline);
    wakes.push_back(NowNs());
  }
  return wakes;
}

}  // namespace bench
