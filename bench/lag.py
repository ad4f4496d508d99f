#!/usr/bin/env python3
"""The on-screen lag of a beat: from each tick, stamped in the program's own
process as it comes, to the lamps' pixels changing on the X server, as an
observer on the same server sees them (beat_lag_watch). The same way for any
program that writes its tick stamps.

    lag.py --watch PATH [--rounds 3] [--seconds 8] [--positions 700,901]
           [--ratio NAME/NAME]... NAME=COMMAND...

Run it on the virtual desktop (tests/e2e/with_desktop.sh). PATH is the
observer. Each COMMAND is filled in as bench/cost.py's, and {ticks} with a
file into which it must write, as it ends, each tick's CLOCK_MONOTONIC
stamp in ns, one a line; its first tick lights the left lamp, each next one
the other. The commands run in turns, as in bench/cost.py.

Each state the observer sees is matched to the latest tick at or before it
that lit that state: lag = seen - tick. Counted are the ticks from the
observer's first reading on, the last one aside (the window may close before
it shows it). It prints one JSON line per run, then, per position, each
figure's median over the rounds with its range, and the ratios."""

import argparse
import bisect
import json
import math
import os
import shlex
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no cache of cost.py left in the work tree
import cost  # noqa: E402

# (key, heading, digits[, False: no ratio]), as bench/cost.py's. The
# observer's reading bounds the lag's grain; its CPU, what watching costs.
FIGURES = [
    ("lag_p50_ms", "on-screen lag p50 ms", 3),
    ("lag_p90_ms", "on-screen lag p90 ms", 3),
    ("lag_max_ms", "on-screen lag max ms", 3),
    ("seen_pct", "ticks seen on screen, %", 1, False),
    ("reading_p50_ms", "observer's reading p50 ms", 3, False),
    ("reading_max_ms", "observer's reading max ms", 3, False),
    ("readings_per_tick", "observer's readings per tick", 2, False),
    ("observer_cpu_pct", "observer's CPU %", 3, False),
]


def percentile(values, fraction):
    """Nearest rank, as the benchmark's C++ side takes it."""
    values = sorted(values)
    rank = math.ceil(fraction * len(values))
    return values[min(max(rank, 1), len(values)) - 1]


def lags(ticks, seen, watched_from):
    """Per counted tick, the lag to the first state seen that it lit."""
    counted = {i for i, t in enumerate(ticks[:-1]) if t >= watched_from}
    by_state = {"left": ticks[0::2], "right": ticks[1::2]}
    found = {}
    for at, state, _, _ in seen:
        if state not in by_state:
            continue
        k = bisect.bisect_right(by_state[state], at) - 1
        if k < 0:
            continue
        tick = 2 * k + (state == "right")
        if tick in counted and tick not in found:
            found[tick] = (at - ticks[tick]) / 1e6
    return counted, found


def measure(watch, command, ticks_path, seconds):
    """Runs one command under the observer; its figures, or None."""
    out, err = tempfile.TemporaryFile("w+"), tempfile.TemporaryFile("w+")
    watched = tempfile.TemporaryFile("w+")
    # The observer first, so that it watches from the window's appearance.
    observer = subprocess.Popen([watch, "--seconds", f"{seconds + 10:g}"], stdout=watched,
                                stderr=err, start_new_session=True)
    program = subprocess.Popen(command, stdout=out, stderr=err, start_new_session=True)
    try:
        program.wait(seconds * 3 + 60)
        observer.wait(30)  # it ends as the window goes
    except subprocess.TimeoutExpired:
        return cost.fail(command, "it, or the observer, did not end", err)
    finally:
        cost.end(program)
        cost.end(observer)
    watched.seek(0)
    lines = [line for line in watched.read().splitlines() if line.startswith("{")]
    if program.returncode != 0 or observer.returncode != 0 or not lines:
        return cost.fail(command, f"it ended with status {program.returncode}, the observer "
                         f"with {observer.returncode}", err)
    try:
        with open(ticks_path) as f:
            ticks = [int(line) for line in f if line.strip()]
    except (OSError, ValueError):
        return cost.fail(command, "no tick stamps", err)
    observed = json.loads(lines[-1])
    counted, found = lags(ticks, observed["seen"], observed["from_ns"])
    if not found:
        return cost.fail(command, "no tick was seen on the screen", err)
    values = list(found.values())
    readings = [s[3] / 1e6 for s in observed["seen"]]
    if not readings:
        return cost.fail(command, "the observer saw nothing", err)
    return {
        "ticks": len(ticks), "ticks_counted": len(counted), "ticks_seen": len(found),
        "seen_pct": 100 * len(found) / len(counted),
        "lag_p50_ms": percentile(values, 0.5), "lag_p90_ms": percentile(values, 0.9),
        "lag_max_ms": max(values),
        "reading_p50_ms": percentile(readings, 0.5), "reading_max_ms": max(readings),
        "report_to_seen_p50_ms": percentile([s[2] / 1e6 for s in observed["seen"]], 0.5),
        "readings_per_tick": observed["readings"] / len(ticks),
        "observer_cpu_pct": observed["cpu_s"] / observed["watch_s"] * 100,
        "lags_ms": [round(v, 3) for v in values],
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--watch", required=True, help="the observer, beat_lag_watch")
    args, contenders, names, ratios, positions = cost.parse_contenders(parser, "700,901")

    load_before = cost.read("/proc/loadavg").split()[:3]
    fd, ticks_path = tempfile.mkstemp(prefix="beat-ticks.")
    os.close(fd)

    def run(filled):
        os.truncate(ticks_path, 0)
        return measure(args.watch, shlex.split(filled), ticks_path, args.seconds)

    try:
        runs = cost.in_turns(args, contenders, positions, run, ticks=ticks_path)
    finally:
        os.unlink(ticks_path)
    load_after = cost.read("/proc/loadavg").split()[:3]

    print(f"\n{args.rounds} rounds in turns, {args.seconds:g} s each run; load average before "
          f"{' '.join(load_before)}, after {' '.join(load_after)}\n")
    cost.table(runs, names, positions, ratios, FIGURES)
    return 0 if runs else 1


if __name__ == "__main__":
    sys.exit(main())
