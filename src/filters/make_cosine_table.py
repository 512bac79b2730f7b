#!/usr/bin/env python3
"""Writes cosine_table.inc beside this file: cos(j pi / 128) for j = 0 .. 255
as double-doubles {hi, lo}, hi the double nearest to the cosine and lo the
double nearest to what hi leaves, from mpmath at 256 bits. The multiples of
pi / 2 are exact (cospi gives 0 and +-1 there). Then the three parts of
pi / 128 that the argument reduction takes away.

    /usr/bin/python3 src/filters/make_cosine_table.py > src/filters/cosine_table.inc
"""
import mpmath

mpmath.mp.prec = 256


def double_double(v):
    hi = float(v)
    lo = float(v - mpmath.mpf(hi))
    return hi, lo


def leading_bits(v, bits):
    """v cut to its first `bits` significant bits (towards zero)."""
    exponent = int(mpmath.floor(mpmath.log(abs(v), 2)))
    scale = mpmath.mpf(2) ** (bits - 1 - exponent)
    return float(mpmath.floor(v * scale) / scale)


def main():
    print("// Written by make_cosine_table.py beside this file, from mpmath at 256 bits.")
    print("// cos(j pi / 128) for j = 0 .. 255 as {hi, lo}.")
    print("constexpr DoubleDouble cosineOfStep[256] = {")
    for j in range(256):
        hi, lo = double_double(mpmath.cospi(mpmath.mpf(j) / 128))
        print("    {%s, %s},  // j = %d" % (hi.hex(), lo.hex(), j))
    print("};")
    step = mpmath.pi / 128
    part1 = leading_bits(step, 44)
    part2 = leading_bits(step - part1, 44)
    part3 = float(step - part1 - part2)
    rest = step - part1 - part2 - part3
    print("// pi / 128 = step1 + step2 + step3 + (%s): step1 and step2 have 44" % mpmath.nstr(rest, 3))
    print("// significant bits each, so k * step1 and k * step2 are exact for k < 512.")
    print("constexpr double step1 = %s;" % part1.hex())
    print("constexpr double step2 = %s;" % part2.hex())
    print("constexpr double step3 = %s;" % part3.hex())
    print("constexpr double stepsPerRadian = %s;  // 128 / pi" % float(128 / mpmath.pi).hex())


if __name__ == "__main__":
    main()
