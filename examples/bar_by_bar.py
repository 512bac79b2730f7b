#!/usr/bin/env python3
"""A live loop bar by bar: the Voss predictor of a bar that is still forming,
tick by tick, with ``peek``, and of each closed bar with ``update``.

    python3 examples/bar_by_bar.py [--period N] [--predict N] [--input FILE]

The closes come from --input (default data/sample_prices.txt, one a line).
Each bar is made of a few ticks around its close; every tick asks what the
predictor would be if the bar closed there (peek, which leaves the stream as
it is), and the close feeds the stream (update). The first bars warm the
stream from history in one call (update_many), as a live system does before
it goes live. At the end the live values are checked against the batch
function over the whole series: they are the same, bit for bit.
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--period", type=int, default=20)
    parser.add_argument("--predict", type=int, default=1)
    parser.add_argument("--input", default=os.path.join(HERE, "data", "sample_prices.txt"))
    parser.add_argument("--history", type=int, default=100, help="bars fed from history before going live")
    args = parser.parse_args()
    closes = np.loadtxt(args.input)

    stream = vossfilters.VossStream(args.period, args.predict)
    # Warm up from history in one call, then go live.
    live = list(stream.update_many(closes[:args.history]))
    rng = np.random.default_rng(7)
    for bar, close in enumerate(closes[args.history:], start=args.history):
        # The bar forms: ticks wander towards the close.
        ticks = close + rng.normal(scale=0.3, size=4) * np.linspace(1, 0.1, 4)
        forming = [stream.peek(tick) for tick in ticks]
        value = stream.update(close)  # the bar closes
        live.append(value)
        if bar < args.history + 3:
            shown = ", ".join(f"{f:+.4f}" for f in forming)
            print(f"bar {bar}: forming {shown}; closed at {close:.4f}: voss {value:+.6f}")

    batch = vossfilters.voss(closes, args.period, args.predict)
    same = np.array_equal(np.array(live), batch, equal_nan=True)
    print(f"{len(closes)} bars, {len(closes) - args.history} of them live: "
          f"{'the same values as the batch function' if same else 'DIFFERENT from the batch function'}")
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
