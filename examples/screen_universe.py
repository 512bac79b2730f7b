#!/usr/bin/env python3
"""Screens a universe: the Voss predictor and the band-pass of every symbol
of a wide table in one call each, and each symbol's latest turn, the bar
where the predictor last crossed its band-pass (up: it rose above it, a
cycle turning up ahead of the band-pass; down: the reverse).

    python3 examples/screen_universe.py [--symbols N] [--bars N] [--period N]
        [--predict N] [--workers N] [--show N] [--library PATH]

The closes are made up: --symbols random walks of --bars business days, one
column per symbol. The most recent turns are listed first.
"""
import argparse
import os
import sys
import time

import numpy as np
import pandas as pd

HERE = os.path.dirname(os.path.abspath(__file__))
try:  # the installed package, where there is one
    import vossfilters
except ImportError:  # else the one of this source checkout, in ../python
    sys.path.insert(0, os.path.join(HERE, os.pardir, "python"))
    import vossfilters


def universe(symbols, bars, seed=1):
    steps = np.random.default_rng(seed).normal(scale=0.01, size=(bars, symbols))
    return pd.DataFrame(100 * np.exp(np.cumsum(steps, axis=0)), index=pd.bdate_range("2020-01-01", periods=bars),
                        columns=[f"S{k:04d}" for k in range(symbols)])


def latest_turns(closes, period, predict, workers):
    """Per symbol: the date of the latest crossing, its direction and how
    many bars ago it was."""
    predictor = vossfilters.voss(closes, period, predict, workers=workers).to_numpy()
    band_pass = vossfilters.wide_band_pass(closes, period, workers=workers).to_numpy()
    above = predictor > band_pass  # False during the warm-up (NaN), as before a crossing
    crossed = above[1:] != above[:-1]
    crossed[:vossfilters.voss_lookback(period, predict)] = False  # leaving the warm-up is no crossing
    bars_ago = crossed[::-1].argmax(axis=0)
    last = len(closes) - 1 - bars_ago
    turns = pd.DataFrame({"date": closes.index[last],
                          "turn": np.where(above[last, np.arange(closes.shape[1])], "up", "down"),
                          "bars_ago": bars_ago}, index=closes.columns)
    return turns[crossed.any(axis=0)].sort_values(["bars_ago", "turn"], kind="stable")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--symbols", type=int, default=2000)
    parser.add_argument("--bars", type=int, default=750)
    parser.add_argument("--period", type=int, default=20)
    parser.add_argument("--predict", type=int, default=1)
    parser.add_argument("--workers", type=int, default=1)
    parser.add_argument("--show", type=int, default=5)
    parser.add_argument("--library", help="path of the shared library")
    args = parser.parse_args()
    if args.library:
        vossfilters.load(args.library)
    closes = universe(args.symbols, args.bars)
    began = time.perf_counter()
    turns = latest_turns(closes, args.period, args.predict, args.workers)
    seconds = time.perf_counter() - began
    today = turns[turns.bars_ago == 0]
    print(f"{args.symbols} symbols x {args.bars} bars screened in {seconds * 1e3:.0f} ms: "
          f"{(today.turn == 'up').sum()} turned up and {(today.turn == 'down').sum()} down on the last bar")
    print(turns.head(args.show).to_string())
    return 0


if __name__ == "__main__":
    sys.exit(main())
