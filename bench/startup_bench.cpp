// Start-up and memory of the real program on an X server:
//
//   beat_startup_bench PROGRAM [--runs 7]
//
// Start-up runs from the process's start to its first painted window (the
// form's face and both lamps' black on the screen); memory is the
// peak resident size after a few seconds of beats. Prints one JSON object.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/tick_stats.h"
#include "tests/e2e/child_process.h"
#include "tests/e2e/lamps.h"
#include "tests/e2e/x_display.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double PeakResidentMb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return -1;
}

bool Painted(e2e::XDisplay& x, Window window) {
  const e2e::Capture capture = x.CaptureClient(window);
  const e2e::Lamps lamps{e2e::Classify(capture.At(16 + 32, 16 + 32)),
                         e2e::Classify(capture.At(120 + 32, 16 + 32))};
  return lamps == e2e::kDark && e2e::Classify(capture.At(3, 3)) == e2e::Lamp::Other;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: beat_startup_bench PROGRAM [--runs N]\n");
    return 2;
  }
  const std::string program = argv[1];
  const int runs = argc > 3 && std::strcmp(argv[2], "--runs") == 0 ? std::stoi(argv[3]) : 7;
  e2e::XDisplay x;
  std::vector<double> startups;
  double peakMb = -1;
  for (int run = 0; run < runs; ++run) {
    const auto start = Clock::now();
    e2e::ChildProcess child({program});
    const Window window = x.WaitForWindow("super :)", 20s, 1ms);
    if (!window) {
      std::fprintf(stderr, "no window appeared:\n%s", child.Output().c_str());
      return 1;
    }
    while (!Painted(x, window) && Clock::now() - start < 20s) std::this_thread::sleep_for(1ms);
    if (!Painted(x, window)) {
      std::fprintf(stderr, "the window did not paint its lamps within 20 s\n");
      return 1;
    }
    startups.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (run == 0) {
      std::this_thread::sleep_for(3s);  // a few beats, then the peak so far
      peakMb = PeakResidentMb(child.Pid());
    }
    x.RequestClose(window);
    child.WaitForExit(10s);
  }
  std::string series;
  for (double ms : startups) series += (series.empty() ? "" : ", ") + bench::JsonNumber(ms, 1);
  std::printf(
      "{\"metric\": \"startup\", \"desktop\": \"x11\", \"runs\": %d, \"startup_ms_median\": %s, "
      "\"startup_ms\": [%s], \"peak_rss_mb\": %s}\n",
      runs, bench::JsonNumber(bench::Percentile(startups, 0.5), 1).c_str(), series.c_str(),
      bench::JsonMeasured(peakMb, 1).c_str());
  return 0;
}
