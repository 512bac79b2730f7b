#!/usr/bin/env python3
"""Writes kernel_doubles.inc: short cases of both filters with every double
value they form, the band-pass series and the series that is rounded into
output, written exactly as C++ hex-float literals, for a test of the kernels
at full precision.

The values come from the Python reading of the filters in
make_reference_vectors.py (Python's own IEEE double arithmetic, the same
operations in the same grouping), not from the C++ sources they check. In
place cases model one array for input and output: step i reads input[i - 2]
after step i - 2 has replaced it with the rounded output[i - 2].

    /usr/bin/python3 tests/data/make_kernel_doubles.py > tests/data/kernel_doubles.inc

The cases are chosen to run every path of the kernels: the order-0 path, the
kernels of orders 3 (pairs, with and without a tail, in place), 6 and 9 (in
place too), each block width with a remainder for the one-index tail, the
window's rewinds on the stack and in a heap block. The test runs each case on
the SSE2 blocks and, where the processor has AVX, on the AVX blocks too.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_reference_vectors import (WARM_UP, band_pass_step, coefficients,  # noqa: E402
                                    f32, random_walk)




def run(filter_name, series, period, predict, count, in_place):
    """The band-pass and value series of one call. `series` is copied; in
    place, each rounded value replaces its input element as it is formed."""
    x = list(series[:count])
    c = coefficients(period)
    band_pass = [0.0] * count
    value = [0.0] * count
    if filter_name == "WideBandPassFilter":
        for i in range(count):
            band_pass[i] = 0.0 if i < WARM_UP else band_pass_step(x, band_pass, i, c)
            value[i] = band_pass[i]
            if in_place:
                x[i] = f32(value[i])
        return band_pass, value
    order = 3 * predict
    assert order >= 0 and order + WARM_UP < count
    gain = (float(order) + 3.0) / 2.0
    for i in range(count):
        if i >= order:
            band_pass[i] = 0.0 if i < order + WARM_UP else band_pass_step(x, band_pass, i, c)
            weighted_sum = 0.0
            for j in range(order):
                weighted_sum = ((float(j) + 1.0) / float(order)) * value[i - (order - j)] + weighted_sum
            value[i] = gain * band_pass[i] - weighted_sum
        if in_place:
            x[i] = f32(value[i])
    return band_pass, value


def literal(v, suffix=""):
    assert math.isfinite(v)
    return v.hex() + suffix


def table(name, kind, values, suffix=""):
    lines = ["constexpr %s %s[] = {" % (kind, name)]
    for k in range(0, len(values), 4):
        lines.append("    " + ", ".join(literal(v, suffix) for v in values[k:k + 4]) + ",")
    lines.append("};")
    return "\n".join(lines)


# (filter, period, predict, count, in place, what it runs)
CASES = [
    ("WideBandPassFilter", 20, None, 40, False, "the band-pass alone"),
    ("WideBandPassFilter", 9, None, 40, True, "the band-pass in place"),
    ("Voss", 20, 0, 40, False, "order 0: no terms"),
    ("Voss", 20, 1, 400, False, "order 3: its own pairs of SSE2 lanes, the window written at the end"),
    ("Voss", 14, 2, 60, True, "order 6: its own blocks of 4, tail of 1 (64-bit), or index by index (32-bit), in place"),
    ("Voss", 20, 3, 60, False, "order 9: its own blocks of 4, tail of 2 (64-bit), or pairs (32-bit)"),
    ("Voss", 30, 5, 70, False, "order 15: SSE2 blocks of 4, tail of 2; on 32-bit x86 AVX blocks of 8, tail of 2"),
    ("Voss", 20, 6, 60, False, "order 18: SSE2 blocks of 8, tail of 5; AVX blocks of 16 at their smallest order (on 32-bit x86 of 8), tail of 5"),
    ("Voss", 25, 8, 110, False, "order 24: SSE2 blocks of 8, tail of 1; AVX blocks of 16 (on 32-bit x86 of 8), tail of 1"),
    ("Voss", 17, 11, 155, False, "order 33: SSE2 blocks of 8, tail of 5; AVX blocks of 16 forming the next one's first terms at their smallest order, tail of 5"),
    ("Voss", 22, 14, 150, False, "order 42: SSE2 blocks of 8, tail of 7; AVX blocks of 16 forming the next one's first terms, tail of 7"),
    ("Voss", 16, 16, 170, False, "order 48: AVX blocks of 16 forming the next one's first terms, tail of 5"),
    ("Voss", 20, 30, 320, True, "order 90: SSE2 blocks of 8, a rewind, tail of 1; AVX blocks of 16 forming the next one's first terms, tail of 1, a rewind between them; in place"),
    ("Voss", 48, 54, 340, False, "order 162: the heap window, a rewind; SSE2 blocks of 8, tail of 5; AVX blocks of 16 forming the next one's first terms, tail of 13"),
    ("Voss", 11, 1, 45, True, "order 3 in place: pairs, tail of 1"),
    ("Voss", 13, 3, 61, True, "order 9 in place: blocks of 4, tail of 3 (64-bit), or pairs, tail of 1 (32-bit)"),
]


def main():
    walk = random_walk(400, 20261222, 100.0)
    out = ["// Written by make_kernel_doubles.py (beside this file); do not edit.",
           "// Every double of a few short calls, from the Python reading of the",
           "// filters. Included by the test inside its namespace, after KernelCase.",
           table("kWalk", "float", walk, "f")]
    entries = []
    for n, (filter_name, period, predict, count, in_place, what) in enumerate(CASES):
        band_pass, value = run(filter_name, walk, period, predict, count, in_place)
        c = coefficients(period)
        out.append("// %s period %d predict %s count %d%s: %s" % (
            filter_name, period, "-" if predict is None else predict, count, " in place" if in_place else "", what))
        out.append(table("kBandPass%d" % n, "double", band_pass))
        out.append(table("kValue%d" % n, "double", value))
        entries.append('    {"%s", %s, %d, %d, %d, %s, {%s}, kBandPass%d, kValue%d},' % (
            what, "true" if filter_name == "Voss" else "false", period, 0 if predict is None else predict, count,
            "true" if in_place else "false", ", ".join(literal(v) for v in c), n, n))
    out.append("constexpr KernelCase kCases[] = {")
    out.extend(entries)
    out.append("};")
    print("\n".join(out))


if __name__ == "__main__":
    main()
