#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace bench {

// How evenly a series of ticks kept a requested period. Fewer than two ticks
// measure nothing: the figures are then not numbers, printed as null.
struct TickStats {
  static constexpr double kUnmeasured = std::numeric_limits<double>::quiet_NaN();
  std::size_t ticks = 0;
  double medianGapMs = kUnmeasured;
  double p50ErrMs = kUnmeasured;  // of |gap - period|
  double p99ErrMs = kUnmeasured;
  double maxErrMs = kUnmeasured;
  double driftMs = kUnmeasured;  // last - first - (ticks - 1) x period
};

// `timesNs`: when each tick came, on a monotonic clock.
TickStats Analyse(const std::vector<std::int64_t>& timesNs, double periodMs);

// The value below which `fraction` of the values lie (nearest rank).
double Percentile(std::vector<double> values, double fraction);

// Writes each tick's time, in ns, one a line, for a tool that reads them
// after the run (bench/lag.py); false where the file cannot be written.
bool WriteTicks(const std::string& path, const std::vector<std::int64_t>& timesNs);

// A JSON number (null if not finite).
std::string JsonNumber(double value, int decimals = 3);
// A JSON number, or null for a quantity that was not measured (negative).
std::string JsonMeasured(double value, int decimals = 3);

}  // namespace bench
