/*
 * Turns a floor's command line into its run settings, and its recorded ticks, CPU time and paint
 * count into one JSON row. Both functions throw on bad input or a failed write, and the floor's
 * main reports it.
 */
#include "bench/floor.h"

#include <cstdio>
#include <stdexcept>

#include "bench/tick_stats.h"

namespace bench {

FloorOptions ParseFloorOptions(int argc, char** argv) {
  FloorOptions options;
  // Reads options in pairs, so a last one without its value is skipped here and caught by the
  // parity check below: `--period 4 --seconds` leaves three arguments.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--period") {
      options.periodMs = std::stod(argv[i + 1]);
    } else if (arg == "--seconds") {
      options.seconds = std::stod(argv[i + 1]);
    } else if (arg == "--tick-stamps") {
      options.tickStamps = argv[i + 1];
    } else {
      throw std::invalid_argument("unknown option " + arg);
    }
  }
  if ((argc - 1) % 2 != 0) throw std::invalid_argument("an option without its value");
  if (options.periodMs < 1 || options.seconds <= 0) throw std::invalid_argument("out of range");
  return options;
}

void PrintFloorRow(const std::string& name, const FloorOptions& options, const FloorRun& run) {
  // Stamps go first: if they cannot be written, no row is printed.
  if (!options.tickStamps.empty() && !WriteTicks(options.tickStamps, run.ticks)) {
    throw std::runtime_error("cannot write " + options.tickStamps);
  }
  const TickStats stats = Analyse(run.ticks, options.periodMs);
  // Seconds from first to last tick. With fewer than two ticks it is 0, and both rates below
  // become -1 instead of dividing by zero.
  const double wall =
      run.ticks.size() < 2 ? 0 : static_cast<double>(run.ticks.back() - run.ticks.front()) / 1e9;
  const double cpuPct = wall > 0 ? run.cpuSeconds / wall * 100.0 : -1;
  const double paintsPerS = wall > 0 ? static_cast<double>(run.paints) / wall : -1;
  std::printf(
      "{\"desktop\": \"%s\", \"position\": %g, \"period_ms\": %g, \"ticks\": %zu, "
      "\"median_gap_ms\": %s, \"p50_err_ms\": %s, \"p99_err_ms\": %s, \"max_err_ms\": %s, "
      "\"drift_ms\": %s, \"cpu_pct\": %s, \"paints_per_s\": %s}\n",
      name.c_str(), 1001 - options.periodMs, options.periodMs, stats.ticks,
      JsonNumber(stats.medianGapMs).c_str(), JsonNumber(stats.p50ErrMs).c_str(),
      JsonNumber(stats.p99ErrMs).c_str(), JsonNumber(stats.maxErrMs).c_str(),
      JsonNumber(stats.driftMs).c_str(), JsonMeasured(cpuPct, 2).c_str(),
      JsonMeasured(paintsPerS, 1).c_str());
  std::fflush(stdout);
}

}  // namespace bench
