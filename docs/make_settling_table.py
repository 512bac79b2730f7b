#!/usr/bin/env python3
"""Prints the settling table of docs/python.md: how many bars of history
each filter needs before its output stays within 1% and 0.1% of the output
of a run with a long history.

Both filters are recursions that start from rest at the first bar they are
given, so a value depends on how much history came before it; the difference
from a long-history run dies away geometrically. Measured here on random
walks (Gaussian steps): for each of many start bars s, the filter run on
bars s.. is compared with the run on the whole series, and the table gives
the number of bars k, counted from s (warm-up included), after which the
difference stays below 1% (0.1%) of the long run's RMS level for good.
"Typical" is the median over all starts and series, "worst" the largest.

    /usr/bin/python3 docs/make_settling_table.py [--library PATH]

The library is --library, else found as the package finds it.
"""
import argparse
import os
import sys

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "python"))
import vossfilters  # noqa: E402

SETTINGS = [  # (period, predict); predict None is the band-pass
    (10, None), (20, None), (40, None),
    (10, 1), (20, 1), (40, 1),
    (20, 2), (20, 3), (40, 3),
]
SERIES, BARS, STARTS, TAIL = 8, 12_000, 40, 3_000
LEVELS = (0.01, 0.001)


def run(prices, period, predict):
    if predict is None:
        return vossfilters.wide_band_pass(prices, period=period)
    return vossfilters.voss(prices, period=period, predict=predict)


def settling(long_run, short_run, scale, level):
    """Bars from the start after which |short - long| <= level * scale for good."""
    off = ~(np.abs(short_run - long_run) <= level * scale)  # NaN (warm-up) counts as off
    where = np.flatnonzero(off)
    return int(where[-1]) + 1 if where.size else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--library", help="path of the shared library")
    args = parser.parse_args()
    if args.library:
        vossfilters.load(args.library)

    rng = np.random.default_rng(2024)
    walks = [100 + np.cumsum(rng.normal(size=BARS)) for _ in range(SERIES)]
    print("| filter | period | predict | warm-up (NaN) | bars to 1%: typical / worst "
          "| bars to 0.1%: typical / worst |")
    print("|---|---|---|---|---|---|")
    for period, predict in SETTINGS:
        found = {level: [] for level in LEVELS}
        for walk in walks:
            long_run = run(walk, period, predict)
            scale = np.sqrt(np.nanmean(long_run[BARS // 10:] ** 2))
            for start in np.linspace(BARS // 10, BARS - TAIL, STARTS).astype(int):
                short_run = run(walk[start:], period, predict)
                for level in LEVELS:
                    found[level].append(settling(long_run[start:], short_run, scale, level))
        if predict is None:
            name, lookback, shown = "wide_band_pass", vossfilters.wide_band_pass_lookback(period), "-"
        else:
            name, lookback, shown = "voss", vossfilters.voss_lookback(period, predict), str(predict)
        cells = [f"{int(np.median(found[level]))} / {max(found[level])}" for level in LEVELS]
        print(f"| {name} | {period} | {shown} | {lookback} | {cells[0]} | {cells[1]} |")


if __name__ == "__main__":
    main()
