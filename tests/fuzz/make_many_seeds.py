"""Writes the seed corpus of fuzz_many.cpp into corpus/fuzz_many/ beside this
script: batches of calls (the kinds with lanes of their own, a group of many
band-pass series, predict edges, in place, shared inputs, counts around the
warm-up) and strided arrays in both memory orders.

    python3 tests/fuzz/make_many_seeds.py
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def half(x):
    """The high two bytes of a float's bits, as fuzz_many.cpp reads them."""
    bits = struct.unpack("<I", struct.pack("<f", x))[0]
    return bytes([bits >> 24, (bits >> 16) & 0xFF])


def walk(n, seed):
    out, x = [], 100.0
    for k in range(n):
        x += math.sin(seed * 7.1 + k * 1.3) * 2.0
        out.append(x)
    return out


def predict_byte(predict):
    return 0xFF if predict == 129 else (predict + 4) % 24


def describe(flags, period, predict, count):
    return bytes([flags, period & 0xFF, predict_byte(predict), count])


def calls(descriptions, values):
    head = bytes([2 * (len(descriptions) - 1)])
    return head + b"".join(describe(*d) for d in descriptions) + b"".join(half(v) for v in values)


def strided(series, flags, period, predict, count, values):
    return bytes([2 * (series - 1) + 1]) + describe(flags, period, predict, count) + b"".join(half(v) for v in values)


def main():
    corpus = os.path.join(HERE, "corpus", "fuzz_many")
    os.makedirs(corpus, exist_ok=True)
    seeds = {
        "calls_predict1_group": calls([(1, 20 + k % 5, 1, 40 + k) for k in range(12)], walk(600, 1)),
        "calls_band_pass_group": calls([(0, 10 + k, 0, 30 + 3 * k) for k in range(20)], walk(900, 2)),
        "calls_mixed_kinds": calls([(1, 20, 0, 30), (1, 20, 2, 40), (1, 14, 3, 60), (0, 9, 0, 25), (1, 20, -1, 20),
                                    (1, 20, -2, 20), (1, 20, 129, 200), (1, 20, 3, 14), (1, 20, 3, 15)],
                                   walk(500, 3)),
        "calls_in_place_shared": calls([(3, 20, 1, 50), (1, 17, 1, 50), (5, 23, 1, 50), (3, 19, 1, 50),
                                        (0, 20, 0, 0), (1, 20, 1, 255)], walk(300, 4)),
        "calls_period_edges": calls([(1, -128, 1, 40), (1, -127, 1, 40), (1, -126, 1, 40), (1, -20, 1, 40),
                                     (0, -128, 0, 12)], walk(200, 5)),
        "calls_specials": calls([(1, 20, 1, 60), (1, 21, 1, 60), (0, 20, 0, 60)],
                                walk(20, 6) + [float("nan"), float("inf"), -float("inf"), 1e-40, -0.0] + walk(200, 7)),
        "strided_series_major": strided(9, 1, 20, 1, 50, walk(450, 8)),
        "strided_time_major_in_place": strided(6, 1 | 2 | 4, 18, 3, 70, walk(420, 9)),
        "strided_band_pass_reversed": strided(12, 8, 20, 0, 40, walk(480, 10)),
        "strided_time_major_reversed": strided(5, 1 | 4 | 8, 25, 2, 60, walk(300, 11)),
    }
    for name, data in seeds.items():
        with open(os.path.join(corpus, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
