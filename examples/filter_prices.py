#!/usr/bin/env python3
"""Runs both filters over a price series through the Python wrapper and shows
how far the Voss predictor runs ahead of the band-pass.

    python3 examples/filter_prices.py [--period N] [--predict N]
                                      [--input FILE] [--library PATH]

The package is the installed one where there is one, else ../python beside
this script; the library from --library, else as the package finds it
(VOSSFILTERS_LIBRARY, the installed package, a build of this checkout). The
input defaults to data/sample_prices.txt, one price a line.
"""
import argparse
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
try:  # the installed package, where there is one
    import vossfilters
except ImportError:  # else the one of this source checkout, in ../python
    sys.path.insert(0, os.path.join(HERE, os.pardir, "python"))
    import vossfilters


def lead_in_bars(predictor, band_pass, start, longest):
    """The shift that best lines the predictor up with the later band-pass:
    the k that maximises the correlation of predictor[i] with band_pass[i + k]."""
    end = len(band_pass) - longest
    scores = [np.corrcoef(predictor[start:end], band_pass[start + k:end + k])[0, 1] for k in range(longest + 1)]
    return int(np.argmax(scores)), max(scores)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--period", type=int, default=20, help="centre period in bars (default 20)")
    parser.add_argument("--predict", type=int, default=1, help="bars of lead; order 3 * predict (default 1)")
    parser.add_argument("--input", default=os.path.join(HERE, "data", "sample_prices.txt"))
    parser.add_argument("--library", help="path of the shared library")
    args = parser.parse_args()

    if args.library:
        vossfilters.load(args.library)
    prices = np.loadtxt(args.input, dtype=np.float32, ndmin=1)
    try:
        band_pass = vossfilters.wide_band_pass(prices, period=args.period)
        predictor = vossfilters.voss(prices, period=args.period, predict=args.predict)
    except ValueError as error:
        parser.error(str(error))

    warm_up = vossfilters.voss_lookback(period=args.period, predict=args.predict)
    print(f"{len(prices)} bars, period {args.period}, predict {args.predict}: "
          f"the first {warm_up} Voss values and "
          f"{vossfilters.wide_band_pass_lookback(period=args.period)} band-pass values are warm-up (NaN)")
    print(f"{'bar':>5} {'price':>10} {'band-pass':>10} {'voss':>10}")
    for bar in range(max(len(prices) - 10, 0), len(prices)):
        print(f"{bar:5d} {prices[bar]:10.4f} {band_pass[bar]:10.4f} {predictor[bar]:10.4f}")

    start = warm_up + 2 * args.period  # let both recursions settle
    longest = max(args.period // 2, 1)
    if len(prices) > start + longest + 2:
        lead, correlation = lead_in_bars(predictor, band_pass, start, longest)
        print(f"voss leads the band-pass by {lead} bar{'s' if lead != 1 else ''} "
              f"(correlation {correlation:.3f} at that shift)")


if __name__ == "__main__":
    main()
