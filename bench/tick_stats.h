#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// How evenly a series of ticks kept a requested period.
struct TickStats {
  std::size_t ticks = 0;
  double medianGapMs = 0;
  double p50ErrMs = 0;  // of |gap - period|
  double p99ErrMs = 0;
  double maxErrMs = 0;
  double driftMs = 0;  // last - first - (ticks - 1) x period
};

// `timesNs`: when each tick came, on a monotonic clock.
TickStats Analyse(const std::vector<std::int64_t>& timesNs, double periodMs);

// The value below which `fraction` of the values lie (nearest rank).
double Percentile(std::vector<double> values, double fraction);

// A JSON number (null if not finite).
std::string JsonNumber(double value, int decimals = 3);
// A JSON number, or null for a quantity that was not measured (negative).
std::string JsonMeasured(double value, int decimals = 3);

}  // namespace bench
