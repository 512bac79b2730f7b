#!/usr/bin/env python3
"""Draws the README's pictures into docs/ by running the library through the
Python package:

  band_pass_response.png  gain of the band-pass against cycle period, for a
                          few centre periods, measured on pure sines;
  sample_series.png       the bundled price series with its band-pass and the
                          Voss predictor running ahead of it.

    /usr/bin/python3 docs/make_pictures.py [--library PATH]

Needs numpy and matplotlib (Debian: python3-numpy python3-matplotlib). The
library is --library, else VOSSFILTERS_LIBRARY, else build/default/bin from
`cmake --preset default && cmake --build --preset default`.
"""
import argparse
import os
import sys

import numpy as np
import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

DOCS = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(DOCS)
sys.path.insert(0, os.path.join(ROOT, "python"))
import vossfilters  # noqa: E402

CENTRES = (10, 20, 40)
PERIOD = 20
PREDICT = 2


def gain(cycle_period, centre):
    """Amplitude out over amplitude in for a unit sine of `cycle_period` bars,
    once the filter has settled (the last half of a long run)."""
    bars = int(40 * max(cycle_period, centre)) + 200
    sine = np.sin(2 * np.pi * np.arange(bars) / cycle_period)
    out = vossfilters.wide_band_pass(sine, period=centre)[bars // 2:]
    return np.sqrt(2 * np.mean(out * out))


def band_pass_response(path):
    periods = np.geomspace(3, 200, 300)
    figure, axes = plt.subplots(figsize=(8, 4.2))
    for centre in CENTRES:
        axes.plot(periods, [gain(p, centre) for p in periods], linewidth=2, label=f"centre period {centre}")
        axes.axvline(centre, color="0.6", linestyle=":", linewidth=1)
    axes.set_xscale("log")
    axes.set_xticks([3, 5, 10, 20, 40, 100, 200])
    axes.get_xaxis().set_major_formatter(matplotlib.ticker.ScalarFormatter())
    axes.set_xlim(periods[0], periods[-1])
    axes.set_ylim(0, 1.08)
    axes.set_xlabel("cycle period of the input sine (bars, log scale)")
    axes.set_ylabel("gain (output / input amplitude)")
    axes.set_title("WideBandPassFilter: unit gain at the centre period, "
                   "zero for a constant level")
    axes.grid(True, which="major", alpha=0.3)
    axes.legend(loc="upper right")
    figure.tight_layout()
    figure.savefig(path, dpi=100, metadata={"Software": None})
    plt.close(figure)


def sample_series(path):
    prices = np.loadtxt(os.path.join(ROOT, "examples", "data", "sample_prices.txt"), dtype=np.float32)
    # The library's own zeros over the warm-up, drawn as a flat start.
    band_pass = vossfilters.wide_band_pass(prices, period=PERIOD, warm_up="zero")
    predictor = vossfilters.voss(prices, period=PERIOD, predict=PREDICT, warm_up="zero")
    bars = np.arange(len(prices))
    zoom = (len(prices) - 70, len(prices))

    figure, (top, middle, bottom) = plt.subplots(
        3, 1, figsize=(9, 8), gridspec_kw={"height_ratios": [1.1, 1, 1]})
    top.plot(bars, prices, color="black", linewidth=1.2)
    top.axvspan(*zoom, color="tab:orange", alpha=0.12)
    top.set_xlim(0, len(prices) - 1)
    top.set_ylabel("price")
    top.set_title(f"Sample series (examples/data): a random walk with a {PERIOD}-bar cycle")

    for axes, window in ((middle, (0, len(prices))), (bottom, zoom)):
        shown = slice(*window)
        axes.axhline(0, color="0.7", linewidth=0.8)
        axes.plot(bars[shown], band_pass[shown], color="tab:blue", linewidth=1.8,
                  label=f"WideBandPassFilter(period {PERIOD})")
        axes.plot(bars[shown], predictor[shown], color="tab:red", linewidth=1.8,
                  label=f"Voss(period {PERIOD}, predict {PREDICT})")
        axes.set_xlim(window[0], window[1] - 1)
        axes.set_ylabel("filter value")
    reach = float(np.max(np.abs(np.concatenate([band_pass, predictor]))))
    middle.set_ylim(-1.1 * reach, 1.8 * reach)  # room for the legend
    middle.legend(loc="upper center", ncol=2, fontsize=9, framealpha=0.9)
    middle.set_title(f"Band-pass and Voss predictor; zeros during the warm-up "
                     f"(5 and {3 * PREDICT + 5} bars)")

    # Mark the peaks of each curve in the zoom: the predictor's come earlier.
    first, last = zoom
    for series, colour in ((band_pass, "tab:blue"), (predictor, "tab:red")):
        window = series[first:last]
        peaks = [i for i in range(1, len(window) - 1) if window[i] > 0 and window[i - 1] < window[i] >= window[i + 1]]
        bottom.plot([first + i for i in peaks], [window[i] for i in peaks], "v", color=colour, markersize=8)
    bottom.set_title(f"Last {last - first} bars: the predictor's peaks (markers) come "
                     f"about {PREDICT} bars before the band-pass's")
    bottom.set_xlabel("bar")
    figure.tight_layout()
    figure.savefig(path, dpi=100, metadata={"Software": None})
    plt.close(figure)


def main():
    parser = argparse.ArgumentParser(description="Draws the README's pictures into docs/.")
    parser.add_argument("--library", help="path of the shared library")
    args = parser.parse_args()
    library = args.library or os.environ.get(vossfilters.LIBRARY_ENV) \
        or os.path.join(ROOT, "build", "default", "bin", "libvossfilters.so")
    vossfilters.load(library)
    for name, draw in (("band_pass_response.png", band_pass_response), ("sample_series.png", sample_series)):
        path = os.path.join(DOCS, name)
        draw(path)
        print("wrote", os.path.relpath(path, ROOT))


if __name__ == "__main__":
    main()
