#pragma once

// What the benchmark measures of its own process and of the system's best
// timing, per operating system.

#include <cstdint>
#include <vector>

namespace bench {

std::int64_t NowNs();  // monotonic
double CpuSeconds();   // user + system time of this process
double ResidentMb();   // current resident memory of this process

// The limit: a loop sleeping to absolute deadlines start + n x period,
// recording when it wakes. Nothing else runs meanwhile.
std::vector<std::int64_t> SleepToDeadlines(double periodMs, std::size_t count);

}  // namespace bench
