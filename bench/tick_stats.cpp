/*
 * Reduces tick times to gap, error and drift figures, and writes times and figures as text.
 * Figures Analyse leaves as NaN become null in JsonNumber.
 */
#include "bench/tick_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace bench {

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // The rank counts from 1: for 7 values and 0.5, ceil(3.5) = 4, the fourth smallest. The clamp
  // lets a fraction of 0 give the smallest.
  const auto rank =
      static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

TickStats Analyse(const std::vector<std::int64_t>& timesNs, double periodMs) {
  TickStats stats;
  stats.ticks = timesNs.size();
  if (timesNs.size() < 2) return stats;
  std::vector<double> gaps;
  std::vector<double> errors;
  for (std::size_t i = 1; i < timesNs.size(); ++i) {
    const double gap = static_cast<double>(timesNs[i] - timesNs[i - 1]) / 1e6;
    gaps.push_back(gap);
    errors.push_back(std::fabs(gap - periodMs));
  }
  stats.medianGapMs = Percentile(gaps, 0.5);
  stats.p50ErrMs = Percentile(errors, 0.5);
  stats.p99ErrMs = Percentile(errors, 0.99);
  stats.maxErrMs = *std::max_element(errors.begin(), errors.end());
  // Signed, unlike the errors: gaps of 990 and 1010 ms at a period of 1000 have errors of 10 each
  // but a drift of 0.
  stats.driftMs = static_cast<double>(timesNs.back() - timesNs.front()) / 1e6 -
                  static_cast<double>(timesNs.size() - 1) * periodMs;
  return stats;
}

bool WriteTicks(const std::string& path, const std::vector<std::int64_t>& timesNs) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return false;
  for (const std::int64_t ns : timesNs) std::fprintf(file, "%lld\n", static_cast<long long>(ns));
  return std::fclose(file) == 0;
}

std::string JsonMeasured(double value, int decimals) {
  // NaN is not below 0, so it goes on to JsonNumber, which makes it null too.
  return value < 0 ? "null" : JsonNumber(value, decimals);
}

std::string JsonNumber(double value, int decimals) {
  // JSON has no notation for NaN or infinity.
  if (!std::isfinite(value)) return "null";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace bench
