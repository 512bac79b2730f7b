#!/usr/bin/env python3
"""Writes reference_vectors.txt: input series and the exact output series that
WideBandPassFilter and Voss must give for them, for the tests of every build
(Linux and Windows) to compare with.

The filters are computed here a second time, in Python's own IEEE double
arithmetic (the same operations, in the same grouping, as the library), so the
numbers do not come from the C++ sources they check. The cosines are
correctly rounded, from mpmath (Debian's python3-mpmath) at 256 bits, so they
depend on no C library; the coefficient bits are written with each case so
that a test can tell a difference of cos from a difference of arithmetic.
(Sqrt is IEEE's, correctly rounded everywhere.)

    /usr/bin/python3 tests/data/make_reference_vectors.py > tests/data/reference_vectors.txt

File format (text, '#' starts a comment line):
    series NAME COUNT
        COUNT float bit patterns as 8 hex digits
    case FILTER SERIES PERIOD PREDICT COUNT CENTRECOS EDGECOS ALPHA
        COUNT expected outputs as 8 hex digits, or "nan" for any NaN
FILTER is WideBandPassFilter (PREDICT is then "-") or Voss; the three
coefficients are double bit patterns as 16 hex digits.
"""
import math
import struct

import mpmath

mpmath.mp.prec = 256

DEG_TO_RAD = 0.017453292519444445
BANDWIDTH = 0.25
WARM_UP = 5
INT32_MIN, INT32_MAX = -2**31, 2**31 - 1


def f32(x):
    """x rounded to the nearest 32-bit float, as a Python float."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


def word32(x):
    return "nan" if math.isnan(x) else "%08x" % struct.unpack("<I", struct.pack("<f", x))[0]


def word64(x):
    return "%016x" % struct.unpack("<Q", struct.pack("<d", x))[0]


def cos(x):
    """cos(x) rounded to the nearest double."""
    return float(mpmath.cos(mpmath.mpf(x)))


def coefficients(period):
    p = float(period)
    if period == 0:
        # C gives cos(+-inf) = NaN; Python raises instead.
        return math.nan, math.nan, math.nan
    centre_cos = cos((DEG_TO_RAD * 360.0) / p)
    edge_cos = cos(((DEG_TO_RAD * BANDWIDTH) * 360.0) / p)
    alpha = (1.0 / edge_cos) - math.sqrt((1.0 / (edge_cos * edge_cos)) - 1.0)
    return centre_cos, edge_cos, alpha


def band_pass_step(x, band_pass, i, c):
    centre_cos, _, alpha = c
    first = ((1.0 - alpha) * 0.5) * (x[i] - x[i - 2])
    second = ((1.0 + alpha) * centre_cos) * band_pass[i - 1]
    return (first + second) - (alpha * band_pass[i - 2])


def wide_band_pass(x, period, count):
    c = coefficients(period)
    band_pass = [0.0] * count
    for i in range(count):
        band_pass[i] = 0.0 if i < WARM_UP else band_pass_step(x, band_pass, i, c)
    return [f32(v) for v in band_pass], c


def voss(x, period, predict, count):
    c = coefficients(period)
    if predict < 0:  # the library's choice for -1 (defined) and below
        return [0.0] * count, c
    order = 3 * predict
    if order + WARM_UP >= count:  # leading zeros only; also spares INT32_MAX
        return [0.0] * count, c
    gain = (float(order) + 3.0) / 2.0
    weights = [(float(j) + 1.0) / float(order) for j in range(order)]
    band_pass = [0.0] * count
    v = [0.0] * count
    for i in range(count):
        if i < order:
            continue
        band_pass[i] = 0.0 if i < order + WARM_UP else band_pass_step(x, band_pass, i, c)
        weighted_sum = 0.0
        for j in range(order):
            weighted_sum = weights[j] * v[i - (order - j)] + weighted_sum
        v[i] = gain * band_pass[i] - weighted_sum
    return [f32(value) for value in v], c


def random_walk(count, seed, start):
    """Steps uniform in [-1, 1) from a 64-bit LCG; each price a 32-bit float."""
    state, price, series = seed, start, []
    for _ in range(count):
        state = (6364136223846793005 * state + 1442695040888963407) % 2**64
        price = f32(price + (2.0 * ((state >> 11) / 2.0**53) - 1.0))
        series.append(price)
    return series


def main():
    walk = random_walk(300, 20261221, 100.0)
    with_nan = list(walk)
    with_nan[150] = math.nan
    series = {
        # The published worked examples.
        "ramp": [float(i) for i in range(12)],
        "sawtooth": [float(v) for v in [0, 1, 2, 3, 4, 5, 6] * 2 + [0, 1, 2, 3, 4, 5]],
        "walk": walk,
        "cycle": [f32(100.0 + 10.0 * math.sin(2.0 * math.pi * i / 20.0) + 0.01 * i) for i in range(300)],
        "walk_nan": with_nan,
    }
    n = len(walk)
    cases = [("WideBandPassFilter", "ramp", 20, None, 12)]
    for period in [1, 2, 3, 4, 5, 10, 20, 48, 100, 3680, -20, 0, INT32_MAX, INT32_MIN]:
        cases.append(("WideBandPassFilter", "walk", period, None, n))
    cases += [
        ("WideBandPassFilter", "walk", 20, None, 6),
        ("WideBandPassFilter", "walk", 20, None, 3),
        ("WideBandPassFilter", "cycle", 20, None, n),
        ("WideBandPassFilter", "walk_nan", 20, None, n),
        ("Voss", "sawtooth", 20, 1, 20),
    ]
    for predict in [0, 1, 2, 3, 5, 10, -1, -2, INT32_MAX]:
        cases.append(("Voss", "walk", 20, predict, n))
    for period, predict in [(9, 2), (48, 4), (-30, 2), (1, 1), (2, 1), (4, 1), (3680, 1), (0, 2)]:
        cases.append(("Voss", "walk", period, predict, n))
    cases += [
        ("Voss", "walk", 20, 1, 9),
        ("Voss", "cycle", 20, 1, n),
        ("Voss", "cycle", 20, 2, n),
        ("Voss", "walk_nan", 20, 1, n),
    ]

    print("# Reference vectors for WideBandPassFilter and Voss.")
    print("# Written by make_reference_vectors.py (beside this file); do not edit.")
    for name, values in series.items():
        print("series %s %d" % (name, len(values)))
        words = ["7fc00000" if math.isnan(v) else word32(v) for v in values]
        for k in range(0, len(words), 10):
            print(" ".join(words[k:k + 10]))
    for filter_name, series_name, period, predict, count in cases:
        x = series[series_name]
        if filter_name == "Voss":
            out, c = voss(x, period, predict, count)
        else:
            out, c = wide_band_pass(x, period, count)
        print("case %s %s %d %s %d %s" % (filter_name, series_name, period,
                                          "-" if predict is None else predict, count,
                                          " ".join(word64(v) for v in c)))
        words = [word32(v) for v in out]
        for k in range(0, len(words), 10):
            print(" ".join(words[k:k + 10]))


if __name__ == "__main__":
    main()
