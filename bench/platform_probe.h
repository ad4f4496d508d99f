#pragma once

// What the benchmark measures of its own process and of the system's best
// timing, per operating system.

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

std::int64_t NowNs();  // monotonic
double CpuSeconds();   // user + system time of this process
double ResidentMb();   // current resident memory of this process

// Finds the process that serves this one's waits, where that is a process of
// its own (Wine's server), and opens its record. Finding it reads every
// process's name, tens of milliseconds: call it once, before any beat, so
// that no measured gap holds it.
void OpenServerProbe();
// User + system time of the process OpenServerProbe found, read from its
// record already open; negative where there is none or it cannot be read.
double ServerCpuSeconds();

// The limit: the best a plain program gets here waiting for the deadlines
// start + n x period and nothing else, and when it woke for each.
struct Limit {
  std::string mechanism;  // what waited, by name
  std::vector<std::int64_t> wakes;
};
Limit WaitForDeadlines(double periodMs, std::size_t count);

}  // namespace bench
