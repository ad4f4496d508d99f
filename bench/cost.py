#!/usr/bin/env python3
"""What a beat costs, measured from outside its process, the same way for any
program: the benchmark's own build, an older build that counts less, a floor.

    cost.py [--rounds 3] [--seconds 8] [--positions 1000,700]
            [--ratio NAME/NAME]... NAME=COMMAND...

Run it on the virtual desktop (tests/e2e/with_desktop.sh), and inside the
Wine harness for Windows programs. Each COMMAND is a command line in which
{position}, {period} and {seconds} are filled in; it must show the beat
window ("super :)"), tick from a second after it appears for {seconds}
seconds, then end, printing its row as one JSON line. The commands run one
at a time, in turns: each round runs every position of every command, and
which command goes first changes from round to round, so that none has the
machine's quieter moments to itself.

From 1.5 s after the window appears to {seconds} s after it, past the first
tick and before the last, it reads from /proc:
- the CPU time of the process (every thread), of the X server
  (BEAT_X_SERVER_PID) and of the Wine server of WINEPREFIX, where there is
  one, in nanoseconds (schedstat);
- how often each of the process's threads was switched out and back in,
  its wake-ups: voluntary and involuntary context switches together. The
  voluntary ones alone read several times fewer for the same work on one
  processor than on many, because there the Wine server, woken by a
  request, pre-empts the program before it blocks for the answer. And the
  main thread's wake-ups per tick (at the row's median gap).
It prints one JSON line per run (the program's row with these figures
added), then, per position, each figure's median over the rounds with its
range, and the ratio of the medians for each --ratio pair.
"""

import argparse
import json
import os
import re
import shlex
import signal
import statistics
import subprocess
import sys
import tempfile
import time

WINDOW = '"super :)"'
LEAD_S = 1.5  # from the window's appearance to the start of the measurement

# (key, heading, digits): what the tables show, in order.
FIGURES = [
    ("median_gap_ms", "median gap ms", 3),
    ("p50_err_ms", "p50 err ms", 3),
    ("max_err_ms", "max err ms", 3),
    ("cpu_pct", "CPU %, own count", 2),
    ("process_cpu_pct", "CPU %, process", 2),
    ("wine_server_cpu_pct", "CPU %, Wine server", 2),
    ("x_server_cpu_pct", "CPU %, X server", 2),
    ("total_cpu_pct", "CPU %, process + servers", 2),
    ("main_wakes_per_s", "wake-ups/s, main thread (vol. + invol. switches)", 1),
    ("main_wakes_per_tick", "wake-ups per tick, main thread (vol. + invol.)", 2),
    ("other_wakes_per_s", "wake-ups/s, other threads (vol. + invol.)", 1),
]


def read(path):
    with open(path, "rb") as f:
        return f.read().decode(errors="replace")


def threads(pid):
    """{tid: (name, cpu ns, voluntary + involuntary switches)} of a live
    process."""
    found = {}
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return found
    for tid in tids:
        base = f"/proc/{pid}/task/{tid}"
        try:
            ns = int(read(f"{base}/schedstat").split()[0])
            status = read(f"{base}/status")
            switches = sum(int(re.search(rf"^{kind}_ctxt_switches:\s*(\d+)", status,
                                         re.M).group(1)) for kind in ("voluntary", "nonvoluntary"))
            found[int(tid)] = (read(f"{base}/comm").strip(), ns, switches)
        except (OSError, AttributeError, ValueError, IndexError):
            continue  # it ended meanwhile
    return found


def cpu_ns(pids):
    return sum(ns for pid in pids for _, ns, _ in threads(pid).values())


def wine_servers():
    """The Wine server of this WINEPREFIX, as wineserver itself finds it:
    by the prefix in its environment."""
    prefix = os.environ.get("WINEPREFIX")
    if not prefix:
        return []
    wanted = f"WINEPREFIX={prefix}"
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if read(f"/proc/{pid}/comm").startswith("wineserver") and \
                    wanted in read(f"/proc/{pid}/environ").split("\0"):
                found.append(int(pid))
        except OSError:
            continue
    return found


def window_shown():
    try:
        tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True,
                              timeout=5).stdout
    except subprocess.TimeoutExpired:
        return False
    return WINDOW in tree


def end(process):
    """Ends the command's process group: SIGTERM, then SIGKILL."""
    for sig, grace in ((signal.SIGTERM, 5), (signal.SIGKILL, 5)):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            return
        try:
            process.wait(grace)
            return
        except subprocess.TimeoutExpired:
            continue


def measure(command, seconds):
    """Runs one command; its row with the figures from outside, or None."""
    out, err = tempfile.TemporaryFile("w+"), tempfile.TemporaryFile("w+")
    process = subprocess.Popen(command, stdout=out, stderr=err, start_new_session=True)
    try:
        deadline = time.monotonic() + 60
        while not window_shown():
            if process.poll() is not None or time.monotonic() > deadline:
                return fail(command, "no window appeared", err)
            time.sleep(0.1)
        shown = time.monotonic()
        servers = {"x_server": [int(os.environ["BEAT_X_SERVER_PID"])]
                   if "BEAT_X_SERVER_PID" in os.environ else [],
                   "wine_server": wine_servers()}
        time.sleep(max(0.0, shown + LEAD_S - time.monotonic()))
        start = time.monotonic()
        before = threads(process.pid)
        servers_before = {name: cpu_ns(pids) for name, pids in servers.items()}
        time.sleep(max(0.0, shown + seconds - time.monotonic()))
        after = threads(process.pid)
        servers_after = {name: cpu_ns(pids) for name, pids in servers.items()}
        wall = time.monotonic() - start
        if process.poll() is not None or not window_shown():
            return fail(command, "it ended before the measurement did: give it more --seconds",
                        err)
        process.wait(seconds * 3 + 60)
    except subprocess.TimeoutExpired:
        return fail(command, "it did not end", err)
    finally:
        end(process)
    out.seek(0)
    rows = [line for line in out.read().splitlines() if line.startswith("{")]
    if process.returncode != 0 or not rows:
        return fail(command, f"it ended with status {process.returncode} and no row", err)
    row = json.loads(rows[-1])

    def pct(ns):
        return ns / 1e9 / wall * 100

    wakes = {tid: (name, (switches - before.get(tid, (name, 0, 0))[2]) / wall)
             for tid, (name, _, switches) in after.items()}
    row["process_cpu_pct"] = pct(sum(ns - before.get(tid, (None, 0, 0))[1]
                                     for tid, (_, ns, _) in after.items()))
    for name, pids in servers.items():
        row[f"{name}_cpu_pct"] = pct(servers_after[name] - servers_before[name]) if pids else None
    row["total_cpu_pct"] = row["process_cpu_pct"] + sum(
        row[f"{name}_cpu_pct"] or 0 for name in servers)
    row["main_wakes_per_s"] = wakes.get(process.pid, (None, 0))[1]
    gap = row.get("median_gap_ms")
    row["main_wakes_per_tick"] = row["main_wakes_per_s"] * gap / 1000 if gap else None
    row["other_wakes_per_s"] = sum(w for tid, (_, w) in wakes.items() if tid != process.pid)
    row["thread_wakes_per_s"] = {f"{name} {tid}": round(w, 2) for tid, (name, w) in wakes.items()}
    row["measured_s"] = round(wall, 3)
    return row


def fail(command, why, err):
    err.seek(0)
    sys.stderr.write(f"{shlex.join(command)}: {why}\n{err.read()[-2000:]}")
    return None


def fmt(value, digits):
    return f"{value:.{digits}f}"


def table(runs, names, positions, ratios, figures=FIGURES):
    """Per figure, each contender's median over the rounds and its range;
    per ratio, the ratio of the medians and the range of the ratios within
    each round, which the machine's slower drifts of load leave out. A
    figure given a fourth item, False, has no ratios: one that tells of the
    measurement, not of the contenders."""
    heads = [f"{n}: median (min–max)" for n in names] + \
        [f"{a} / {b} (per round)" for a, b in ratios]
    print("| period ms | figure | " + " | ".join(heads) + " |")
    print("|---:|---|" + "---:|" * len(heads))
    for position in positions:
        for key, heading, digits, *compared in figures:
            values = {name: {r["round"]: r[key] for r in runs
                             if r["contender"] == name and r["position"] == position
                             and r.get(key) is not None} for name in names}
            if not any(values.values()):
                continue
            cells = []
            for name in names:
                v = list(values[name].values())
                cells.append(f"{fmt(statistics.median(v), digits)} "
                             f"({fmt(min(v), digits)}–{fmt(max(v), digits)})" if v else "–")
            for a, b in ratios:
                va, vb = values[a], values[b]
                if compared == [False] or not va or not vb or not statistics.median(vb.values()):
                    cells.append("–")
                    continue
                ratio = statistics.median(va.values()) / statistics.median(vb.values())
                paired = [va[r] / vb[r] for r in va if r in vb and vb[r]]
                cells.append(f"{ratio:.2f} ({min(paired):.2f}–{max(paired):.2f})" if paired
                             else f"{ratio:.2f}")
            print(f"| {1001 - position} | {heading} | " + " | ".join(cells) + " |")


def parse_contenders(parser, positions):
    """The options every table of contenders in turns takes, read: the
    arguments, the contenders as (NAME, COMMAND), their names, the ratios
    asked for and the slider positions."""
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=8)
    parser.add_argument("--positions", default=positions)
    parser.add_argument("--ratio", action="append", default=[],
                        help="NAME/NAME: the ratio of the first's medians to the second's")
    parser.add_argument("contenders", nargs="+", metavar="NAME=COMMAND")
    args = parser.parse_args()
    if args.rounds < 1 or args.seconds < 3:
        parser.error("at least one round of at least 3 seconds")
    contenders = [c.split("=", 1) for c in args.contenders]
    names = [name for name, _ in contenders]
    ratios = [tuple(r.split("/", 1)) for r in args.ratio]
    if any(len(c) != 2 for c in contenders) or any(n not in names for r in ratios for n in r):
        parser.error("contenders are NAME=COMMAND, ratios NAME/NAME of those")
    return args, contenders, names, ratios, [int(p) for p in args.positions.split(",")]


def in_turns(args, contenders, positions, run, **fill):
    """Each contender's command at each position, filled in and given to
    `run`, round after round, each round starting one contender later; the
    rows `run` gave, each printed as a JSON line as it comes."""
    runs = []
    for round_ in range(args.rounds):
        turn = contenders[round_ % len(contenders):] + contenders[:round_ % len(contenders)]
        for position in positions:
            for name, command in turn:
                row = run(command.format(position=position, period=1001 - position,
                                         seconds=f"{args.seconds:g}", **fill))
                if row is None:
                    continue
                row.update(contender=name, round=round_ + 1, position=position)
                runs.append(row)
                print(json.dumps(row), flush=True)
        print(f"round {round_ + 1} of {args.rounds} done", file=sys.stderr)
    return runs


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    args, contenders, names, ratios, positions = parse_contenders(parser, "1000,700")

    load_before = read("/proc/loadavg").split()[:3]
    runs = in_turns(args, contenders, positions,
                    lambda filled: measure(shlex.split(filled), args.seconds))
    load_after = read("/proc/loadavg").split()[:3]

    print(f"\n{args.rounds} rounds in turns, {args.seconds:g} s each run, measured for "
          f"{args.seconds - LEAD_S:g} s; load average before {' '.join(load_before)}, "
          f"after {' '.join(load_after)}\n")
    table(runs, names, positions, ratios)
    return 0 if runs else 1


if __name__ == "__main__":
    sys.exit(main())
