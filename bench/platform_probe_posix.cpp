/*
 * Reads the process's own clock, CPU time and memory, and measures how closely its sleeps meet a
 * grid of deadlines. Deadlines and wake times both come from NowNs, so they can be compared
 * directly. Memory that cannot be read is -1; a failed sleep leaves no wakes at all.
 */
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "bench/platform_probe.h"

namespace bench {

std::int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double ResidentMb() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  double kb = -1;
  while (std::fgets(line, sizeof line, status)) {
    // strtod skips the blanks and stops at the unit; 20480 kB becomes 20 below.
    if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::strtod(line + 6, nullptr);
  }
  std::fclose(status);
  return kb < 0 ? -1 : kb / 1024.0;
}

// The kernel serves the waits: there is no server to find or count.
void OpenServerProbe() {}
double ServerCpuSeconds() { return -1; }

Limit WaitForDeadlines(double periodMs, std::size_t count) {
  Limit limit{"clock_nanosleep to absolute deadlines", {}};
  limit.wakes.reserve(count);
  const auto period = static_cast<std::int64_t>(periodMs * 1e6);
  std::int64_t deadline = NowNs();
  for (std::size_t i = 0; i < count; ++i) {
    // Steps from the last deadline, not from the wake, so one late wake does not shift the later
    // deadlines.
    deadline += period;
    const timespec at{static_cast<time_t>(deadline / 1'000'000'000),
                      static_cast<long>(deadline % 1'000'000'000)};
    int error = 0;
    // The error is the return value, not errno. The deadline is absolute, so an interrupted sleep
    // resumes with the same one.
    while ((error = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr)) == EINTR) {
    }
    if (error != 0) return {limit.mechanism, {}};  // no limit rather than a made-up one
    limit.wakes.push_back(NowNs());
  }
  return limit;
}

}  // namespace bench
