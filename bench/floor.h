#pragma once

// What the floors share: a floor is the beat window's two lamps on a bare
// desktop API, ticking on the same schedule as the program (the first tick a
// second after the window is made, then one every period) and painting at
// most once a frame, always the last state. It is the least a program can
// spend on the beat, and the benchmark measures it beside the program.
//
//   floor_... [--period MS] [--seconds S] [--tick-stamps FILE]
//
// It ends S seconds after its first tick and prints one JSON line, with the
// same names as beat_bench's rows; with --tick-stamps it writes its tick
// times to FILE too, as beat_bench does.

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct FloorOptions {
  double periodMs = 1;
  double seconds = 8;
  std::string tickStamps;
};
FloorOptions ParseFloorOptions(int argc, char** argv);

constexpr std::int64_t kFirstTickNs = 1'000'000'000;  // the program's timer starts at 1000 ms
constexpr std::int64_t kFrameNs = 16'000'000;         // as the program's throttle on a 60 Hz screen

struct FloorRun {
  std::vector<std::int64_t> ticks;
  double cpuSeconds = 0;  // from the first tick to the end
  long paints = 0;        // from the first tick to the end
};
void PrintFloorRow(const std::string& name, const FloorOptions& options, const FloorRun& run);

}  // namespace bench
