#!/usr/bin/env python3
"""Reads the benchmark's JSON lines on standard input; prints a markdown
table, the start-up and soak figures, what the system clock's steps on real
Windows make of the beat (worked out, not measured), the text of the file
given as its argument, if any (the cost against the floors, which
bench/cost.py printed), then the JSON lines."""

import json
import math
import sys


def fmt(value, digits=3):
    return "–" if value is None else f"{value:.{digits}f}"


def coarse_clock():
    """The beat on the system clock's 15.625 ms steps, which real Windows
    runs on unless some program raises the timer resolution: a window timer
    counts each period from the step it fired on; a plain waitable timer
    keeps its grid but fires on a step."""
    step = 1000 / 64
    window = math.ceil(301 / step) * step
    fastest = min(p for p in range(1, 1001) if 1001 - p <= step)
    print(f"\nOn {step} ms steps (worked out, not measured): a window timer's 301 ms comes "
          f"every {window:g} ms, {100 * (window / 301 - 1):.1f} % slow, "
          f"{60000 / window:.0f} changes a minute instead of {60000 / 301:.0f}; a plain "
          f"waitable timer keeps 301 ms on average, each tick up to {step} ms late; with "
          f"either, every slider position from {fastest} to 1000 gives the same {step} ms.")


def main():
    rows, others, lines = [], [], []
    for line in sys.stdin:
        line = line.strip()
        if not line.startswith("{"):
            continue
        record = json.loads(line)
        lines.append(line)
        if "contender" in record:
            continue  # a run of bench/cost.py, in its own tables
        (others if "metric" in record else rows).append(record)

    print("| desktop | period ms | ticks | median gap ms | p50 err ms | p99 err ms | max err ms "
          "| drift ms | CPU % | CPU % with server | lamp paints/s | limit | limit p99 ms "
          "| p99 / limit | p99 ≤ 3×limit+0.2 |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|---:|---:|:-:|")
    for r in rows:
        limit, p99 = r["limit_p99_err_ms"], r["p99_err_ms"]
        measured = limit is not None and p99 is not None
        ratio = p99 / limit if measured and limit else None
        met = "–" if not measured else "yes" if p99 <= 3 * limit + 0.2 else "no"
        server = r.get("server_cpu_pct")
        with_server = None if server is None or r["cpu_pct"] is None else r["cpu_pct"] + server
        print(f"| {r['desktop']} | {r['period_ms']:g} | {r['ticks']} | {fmt(r['median_gap_ms'])} "
              f"| {fmt(r['p50_err_ms'])} | {fmt(r['p99_err_ms'])} | {fmt(r['max_err_ms'])} "
              f"| {fmt(r['drift_ms'])} | {fmt(r['cpu_pct'], 2)} | {fmt(with_server, 2)} "
              f"| {fmt(r['paints_per_s'], 1)} | {r['limit']} | {fmt(limit)} | {fmt(ratio, 2)} "
              f"| {met} |")
    for o in others:
        if o["metric"] == "startup":
            print(f"\nStart to first painted window ({o['desktop']}, median of {o['runs']}): "
                  f"{o['startup_ms_median']:.1f} ms; peak resident memory: {o['peak_rss_mb']} MB")
        elif o["metric"] == "soak":
            print(f"\nSoak ({o['desktop']}, 1 ms, {o['minutes']} min): resident MB per minute "
                  f"{o['resident_mb']}; growth after the first minute "
                  f"{o['growth_after_first_minute_mb']} MB (within 1 MB: {o['within_1mb']})")
    coarse_clock()
    if len(sys.argv) > 1:
        with open(sys.argv[1]) as section:
            print(section.read().rstrip())
    print("\nJSON:\n")
    for line in lines:
        print(line)


if __name__ == "__main__":
    main()
