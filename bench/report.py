#!/usr/bin/env python3
"""Reads the benchmark's JSON lines on standard input; prints a markdown
table, the start-up and soak figures, then the JSON lines themselves."""

import json
import sys


def fmt(value, digits=3):
    return "–" if value is None else f"{value:.{digits}f}"


def main():
    rows, others, lines = [], [], []
    for line in sys.stdin:
        line = line.strip()
        if not line.startswith("{"):
            continue
        record = json.loads(line)
        lines.append(line)
        (others if "metric" in record else rows).append(record)

    print("| desktop | period ms | ticks | median gap ms | p50 err ms | p99 err ms | max err ms "
          "| drift ms | CPU % | lamp paints/s | limit p99 ms | p99 / limit | p99 ≤ 3×limit+0.2 |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|:-:|")
    for r in rows:
        limit = r["limit_p99_err_ms"]
        ratio = r["p99_err_ms"] / limit if limit else None
        met = "yes" if r["p99_err_ms"] <= 3 * limit + 0.2 else "no"
        print(f"| {r['desktop']} | {r['period_ms']:g} | {r['ticks']} | {fmt(r['median_gap_ms'])} "
              f"| {fmt(r['p50_err_ms'])} | {fmt(r['p99_err_ms'])} | {fmt(r['max_err_ms'])} "
              f"| {fmt(r['drift_ms'])} | {fmt(r['cpu_pct'], 2)} | {fmt(r['paints_per_s'], 1)} "
              f"| {fmt(limit)} | {fmt(ratio, 2)} | {met} |")
    for o in others:
        if o["metric"] == "startup":
            print(f"\nStart to first painted window ({o['desktop']}, median of {o['runs']}): "
                  f"{o['startup_ms_median']:.1f} ms; peak resident memory: {o['peak_rss_mb']} MB")
        elif o["metric"] == "soak":
            print(f"\nSoak ({o['desktop']}, 1 ms, {o['minutes']} min): resident MB per minute "
                  f"{o['resident_mb']}; growth after the first minute "
                  f"{o['growth_after_first_minute_mb']} MB (within 1 MB: {o['within_1mb']})")
    print("\nJSON:\n")
    for line in lines:
        print(line)


if __name__ == "__main__":
    main()
