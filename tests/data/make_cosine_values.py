#!/usr/bin/env python3
"""Writes cosine_values.inc: arguments and their cosines rounded correctly to
the nearest double, for test_cosine to hold the library's Cosine to on every
platform, whatever the C library's cos gives.

The cosines come from mpmath (Debian's python3-mpmath), evaluated with 256
bits and then rounded once to the nearest double; they depend neither on the
C library nor on the library's sources.

    /usr/bin/python3 tests/data/make_cosine_values.py > tests/data/cosine_values.inc

Each line is a C++ initializer {argument, cosine} in hexadecimal floating
point, {argument, cosine, true} for the hard-to-round ones (cosine within
2^-12 ulp of a midpoint between doubles), under a comment on where the
arguments come from.
"""
import math
import random

import mpmath

mpmath.mp.prec = 256

DEG_TO_RAD = 0.017453292519444445
BANDWIDTH = 0.25
# Periods whose angles MinGW-w64's cos (x87 fcos) gives other bits for than
# glibc's, among 1 .. 20000.
MINGW_PERIODS = [1, 4, 3680, 9167, 10160, 10929, 12243, 12267, 14397, 14720, 19890]


def cosine(x):
    return float(mpmath.cos(mpmath.mpf(x)))  # rounded to nearest


def ulps_from_midpoint(x):
    """How far cos x lies from the nearest midpoint between doubles, in ulps."""
    y = abs(mpmath.cos(mpmath.mpf(x)))
    ulp = mpmath.mpf(2) ** (int(mpmath.floor(mpmath.log(y, 2))) - 52)
    position = y / ulp
    return float(abs(position - mpmath.floor(position) - mpmath.mpf(0.5)))


def neighbours(x, steps):
    """x and the doubles up to `steps` away on either side."""
    values = [x]
    below = above = x
    for _ in range(steps):
        below = math.nextafter(below, -math.inf)
        above = math.nextafter(above, math.inf)
        values += [below, above]
    return sorted(values)


def main():
    groups = []

    special = [0.0, -0.0, 5e-324, 1e-300, 2.0**-27, 2.0**-26, 1e-8, 1.0, 2.0, 4.0, 8.0,
               math.nextafter(8.0, 0.0)]
    special += neighbours(2.0**-27 * 1.4142135623730951, 1)  # where cos leaves 1.0
    groups.append(("special values and the covered limit", special, False))

    near_zeros = []
    for k in (1, 3, 5):
        near_zeros += neighbours(float(k * mpmath.pi / 2), 3)
    groups.append(("next to the zeros of cos, k pi/2 for odd k", near_zeros, False))

    quadrant_edges = []
    for k in (1, 3, 5, 7, 9):
        quadrant_edges += neighbours(float(k * mpmath.pi / 4), 1)
    quadrant_edges += neighbours(float(mpmath.pi), 1) + neighbours(float(2 * mpmath.pi), 1)
    groups.append(("where the multiple of pi/2 changes, and pi, 2 pi", quadrant_edges, False))

    def angles(period):
        return [(DEG_TO_RAD * 360.0) / period, ((DEG_TO_RAD * BANDWIDTH) * 360.0) / period]

    groups.append(("band-pass angles, periods 1 .. 64", [a for p in range(1, 65) for a in angles(p)], False))
    groups.append(("band-pass angles where MinGW's cos differs from glibc's",
                   [a for p in MINGW_PERIODS for a in angles(p)], False))

    # Hard to round: the double next to acos(m), m a midpoint between two
    # doubles below 1, whose cosine lies within 2^-24 of an ulp of m (small
    # angles, where cos changes slowly: the band-pass angles of long periods).
    hard = []
    ulp = mpmath.mpf(2) ** -53
    j = 0
    while 1.2**j < 2.0**48:
        i = int(1.2**j)
        j += 1
        midpoint = 1 - (2 * i + 1) * ulp / 2
        x = float(mpmath.acos(midpoint))
        if abs(mpmath.cos(mpmath.mpf(x)) - midpoint) < ulp * 2.0**-24 and x not in hard:
            hard.append(x)
    groups.append(("hard to round: cos within 2^-24 ulp of a midpoint between doubles", hard, True))

    # The same next to pi and 2 pi, where cos is as flat: the doubles next to
    # the arguments whose cosine is a midpoint next to -1 or 1.
    hard_far = []
    for i in range(256):
        below_one = 1 - (2 * i + 1) * ulp / 2
        above_minus_one = -1 + (2 * i + 1) * ulp / 2
        for target, angle in ((above_minus_one, mpmath.acos(above_minus_one)),
                              (above_minus_one, 2 * mpmath.pi - mpmath.acos(above_minus_one)),
                              (below_one, 2 * mpmath.pi - mpmath.acos(below_one)),
                              (below_one, 2 * mpmath.pi + mpmath.acos(below_one))):
            x = float(angle)
            if abs(mpmath.cos(mpmath.mpf(x)) - target) < ulp * 2.0**-24 and x not in hard_far:
                hard_far.append(x)
    groups.append(("hard to round next to pi and 2 pi: cos within 2^-24 ulp of a midpoint",
                   sorted(hard_far), True))

    generator = random.Random(20261221)
    uniform = [generator.uniform(-8.0, 8.0) for _ in range(300)]
    groups.append(("seeded uniform arguments in [-8, 8]", uniform, False))

    # Python's math.cos is the C library's; on glibc it rounds about one
    # argument in a thousand the other way. Keep the first 40 such arguments.
    misrounded = []
    while len(misrounded) < 40:
        x = generator.uniform(-8.0, 8.0)
        if math.cos(x) != cosine(x):
            misrounded.append(x)
    groups.append(("arguments the C library's cos rounds wrongly (glibc 2.36, x86-64)", misrounded, False))

    # Seeded arguments over the whole range whose cosine lies within 2^-12 ulp
    # of a midpoint: about one in 2000 does.
    near_midpoint = []
    while len(near_midpoint) < 120:
        x = generator.uniform(0.0, 8.0)
        if ulps_from_midpoint(x) < 2.0**-12:
            near_midpoint.append(x)
    groups.append(("seeded arguments in [0, 8] whose cos lies within 2^-12 ulp of a midpoint",
                   sorted(near_midpoint), True))

    print("// Written by make_cosine_values.py beside this file: {argument, cos(argument)")
    print("// rounded to the nearest double}, from mpmath at 256 bits; `true` marks the")
    print("// hard-to-round ones, whose cosine lies within 2^-12 ulp of a midpoint.")
    for title, values, hard_to_round in groups:
        print("// " + title)
        for x in values:
            print("{%s, %s%s}," % (x.hex(), cosine(x).hex(), ", true" if hard_to_round else ""))


if __name__ == "__main__":
    main()
