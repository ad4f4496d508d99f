// Beat accuracy and cost of the real beat window on a real desktop.
//
//   beat_bench [--desktop NAME] [--positions 1,700,901,991,1000]
//              [--seconds 8] [--max-ticks 2000] [--no-limit] [--tick-stamps FILE]
//   beat_bench --soak MINUTES
//
// --no-limit leaves out each row's limit (its figures are then null): for
// runs that measure only the window, from outside. --tick-stamps writes each
// row's tick times to FILE after its run (the file is rewritten for each
// row): for the on-screen lag, with one position.
//
// Every tick is observed by wrapping the window's timer handler; the program
// itself logs nothing. Prints one JSON object per line.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "bench/bench_desktop.h"
#include "bench/platform_probe.h"
#include "bench/tick_stats.h"
#include "ui/application.h"
#include "ui/platform.h"
#include "ui/reader/form_reader.h"

namespace {

struct Options {
  std::string desktop;
  std::vector<int> positions{1, 700, 901, 991, 1000};
  double seconds = 8;
  std::size_t maxTicks = 2000;
  int soakMinutes = 0;
  bool limit = true;
  std::string tickStamps;
};

Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--desktop") {
      options.desktop = value();
    } else if (arg == "--positions") {
      options.positions.clear();
      std::stringstream list(value());
      for (std::string item; std::getline(list, item, ',');) {
        options.positions.push_back(std::stoi(item));
      }
    } else if (arg == "--seconds") {
      options.seconds = std::stod(value());
    } else if (arg == "--max-ticks") {
      options.maxTicks = std::stoul(value());
    } else if (arg == "--no-limit") {
      options.limit = false;
    } else if (arg == "--tick-stamps") {
      options.tickStamps = value();
    } else if (arg == "--soak") {
      options.soakMinutes = std::stoi(value());
    } else {
      throw std::invalid_argument("unknown option " + arg);
    }
  }
  return options;
}

// The beat window as the program builds it, shown, with its slider set.
std::unique_ptr<TForm1> OpenWindow(int position) {
  auto form = std::make_unique<TForm1>(ui::Application);
  ui::ReadForm(*form);
  form->CreateHandle();
  form->Show();
  form->TrackBar1->SetPosition(position);
  return form;
}

struct WindowRun {
  std::vector<std::int64_t> ticks;
  double cpuPct = -1;
  double serverCpuPct = -1;  // of the process that serves the waits, where there is one
  double paintsPerS = -1;
};

// Runs the window's loop until `maxTicks` ticks or `seconds` after the first
// tick (which comes at the timer's default period). Cost is counted from the
// end of the first tick's work on.
WindowRun RunWindow(bench::BenchDesktop& bench, int position, double seconds,
                    std::size_t maxTicks) {
  ui::Desktop& desktop = bench.Desktop();
  auto form = OpenWindow(position);
  bench.Opened();
  WindowRun run;
  // Room for every tick of the run, so that no tick waits for a copy of the
  // ones before it.
  const double expected = seconds * 1000.0 / std::max(1.0, 1001.0 - position) + 16;
  run.ticks.reserve(std::min(maxTicks, static_cast<std::size_t>(expected)));
  double cpuStart = 0;
  double serverCpuStart = -1;
  std::int64_t wallStart = 0;
  long paintsStart = 0;
  const ui::TNotifyEvent tick = form->Timer1->OnTimer();
  form->Timer1->SetOnTimer([&](ui::TObject* sender) {
    run.ticks.push_back(bench::NowNs());
    // The program's work comes first: the first tick restarts the timer at
    // the slider's period from that moment, so whatever the benchmark did
    // before it would make the next gap late by as much.
    tick(sender);
    if (run.ticks.size() == 1) {
      cpuStart = bench::CpuSeconds();
      serverCpuStart = bench::ServerCpuSeconds();
      wallStart = run.ticks.front();
      paintsStart = bench.LampPaints();
    }
    if (run.ticks.size() >= maxTicks) desktop.QuitLoop();
  });
  ui::TTimer stop(nullptr);
  stop.SetInterval(static_cast<std::uint32_t>((seconds + 1.0) * 1000));
  stop.SetOnTimer([&](ui::TObject*) { desktop.QuitLoop(); });
  desktop.RunLoop();

  const double wall = static_cast<double>(bench::NowNs() - wallStart) / 1e9;
  if (!run.ticks.empty() && wall > 0) {
    run.cpuPct = (bench::CpuSeconds() - cpuStart) / wall * 100.0;
    const double serverCpu = bench::ServerCpuSeconds();
    if (serverCpuStart >= 0 && serverCpu >= 0) {
      run.serverCpuPct = (serverCpu - serverCpuStart) / wall * 100.0;
    }
    if (bench.LampPaints() >= 0) {
      run.paintsPerS = static_cast<double>(bench.LampPaints() - paintsStart) / wall;
    }
  }
  return run;
}

void PrintRow(const std::string& desktop, int position, const WindowRun& run, bool withLimit) {
  const double period = 1001.0 - position;
  const bench::TickStats ours = bench::Analyse(run.ticks, period);
  const bench::Limit limit =
      withLimit ? bench::WaitForDeadlines(period, std::max<std::size_t>(run.ticks.size(), 2))
                : bench::Limit{"none", {}};
  const bench::TickStats best = bench::Analyse(limit.wakes, period);
  using bench::JsonMeasured;
  using bench::JsonNumber;
  std::printf(
      "{\"desktop\": \"%s\", \"position\": %d, \"period_ms\": %g, \"ticks\": %zu, "
      "\"median_gap_ms\": %s, \"p50_err_ms\": %s, \"p99_err_ms\": %s, \"max_err_ms\": %s, "
      "\"drift_ms\": %s, \"cpu_pct\": %s, \"server_cpu_pct\": %s, \"paints_per_s\": %s, "
      "\"limit\": \"%s\", \"limit_p99_err_ms\": %s, \"limit_drift_ms\": %s}\n",
      desktop.c_str(), position, period, ours.ticks, JsonNumber(ours.medianGapMs).c_str(),
      JsonNumber(ours.p50ErrMs).c_str(), JsonNumber(ours.p99ErrMs).c_str(),
      JsonNumber(ours.maxErrMs).c_str(), JsonNumber(ours.driftMs).c_str(),
      JsonMeasured(run.cpuPct, 2).c_str(), JsonMeasured(run.serverCpuPct, 2).c_str(),
      JsonMeasured(run.paintsPerS, 1).c_str(), limit.mechanism.c_str(),
      JsonNumber(best.p99ErrMs).c_str(), JsonNumber(best.driftMs).c_str());
  std::fflush(stdout);
}

// The visible window at the fastest beat for `minutes`, its resident memory
// printed each minute; after the first minute it should not grow by more
// than 1 MB.
int Soak(bench::BenchDesktop& bench, int minutes) {
  ui::Desktop& desktop = bench.Desktop();
  auto form = OpenWindow(1000);
  std::vector<double> rss;
  ui::TTimer minute(nullptr);
  minute.SetInterval(60'000);
  minute.SetOnTimer([&](ui::TObject*) {
    rss.push_back(bench::ResidentMb());
    std::fprintf(stderr, "minute %zu: resident %.2f MB\n", rss.size(), rss.back());
    if (static_cast<int>(rss.size()) >= minutes) desktop.QuitLoop();
  });
  desktop.RunLoop();
  double growth = 0;
  std::string series;
  for (std::size_t i = 0; i < rss.size(); ++i) {
    if (i > 0) growth = std::max(growth, rss[i] - rss[0]);
    series += (i ? ", " : "") + bench::JsonNumber(rss[i], 2);
  }
  std::printf(
      "{\"metric\": \"soak\", \"desktop\": \"%s\", \"period_ms\": 1, \"minutes\": %d, "
      "\"resident_mb\": [%s], \"growth_after_first_minute_mb\": %s, \"within_1mb\": %s}\n",
      bench.Name().c_str(), minutes, series.c_str(), bench::JsonNumber(growth, 2).c_str(),
      growth <= 1.0 ? "true" : "false");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    auto bench = bench::OpenBenchDesktop(argc, argv);
    const Options options = Parse(argc, argv);
    bench::OpenServerProbe();  // before any beat: it is slow
    ui::PlatformScope platform(bench->Desktop());
    if (options.soakMinutes > 0) return Soak(*bench, options.soakMinutes);
    const std::string name = options.desktop.empty() ? bench->Name() : options.desktop;
    for (int position : options.positions) {
      const WindowRun run = RunWindow(*bench, position, options.seconds, options.maxTicks);
      if (!options.tickStamps.empty() && !bench::WriteTicks(options.tickStamps, run.ticks)) {
        throw std::runtime_error("cannot write " + options.tickStamps);
      }
      PrintRow(name, position, run, options.limit);
    }
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "beat_bench: %s\n", error.what());
    return 1;
  }
}
