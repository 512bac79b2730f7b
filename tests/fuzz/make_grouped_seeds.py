"""Writes the seed corpus of fuzz_grouped.cpp into corpus/fuzz_grouped/ beside
this script: tables sorted by group, interleaved and shuffled, with rows of no
group, NaN values, both flags, sweeps, two columns, in place, doubles, split
ranges and a code out of range.

    python3 tests/fuzz/make_grouped_seeds.py
"""
import os
import random

from make_many_seeds import half, walk  # the same two-byte floats and price walk

HERE = os.path.dirname(os.path.abspath(__file__))

VOSS, IN_PLACE, IN64, OUT64, FIRST_VALID, WARM_UP_NAN, TWO_COLUMNS, SPLIT = (1 << k for k in range(8))


def code_byte(code, groups):
    """The byte fuzz_grouped.cpp reads as `code` (-1 .. groups - 1)."""
    return code + 1 if code < groups else 0xFF


def table(flags, groups, period, predict, settings, codes, values, cuts=(0, 0)):
    head = bytes([flags, groups, period & 0xFF, (predict + 4) % 24, settings - 1, len(codes), cuts[0], cuts[1]])
    return head + bytes(code_byte(c, groups) for c in codes) + b"".join(half(v) for v in values)


def sorted_codes(groups, size, keyless=0):
    codes = [g for g in range(groups) for _ in range(size)]
    return codes + [-1] * keyless


def main():
    corpus = os.path.join(HERE, "corpus", "fuzz_grouped")
    os.makedirs(corpus, exist_ok=True)
    rng = random.Random(34)
    interleaved = [g for _ in range(20) for g in range(10)]
    shuffled = sorted_codes(12, 18, 6)
    rng.shuffle(shuffled)
    nans = walk(200, 5)
    for k in (0, 1, 2, 30, 31, 90, 150):
        nans[k] = float("nan")
    seeds = {
        "sorted_voss": table(VOSS, 8, 20, 1, 1, sorted_codes(8, 30), walk(240, 1)),
        "interleaved_voss_sweep": table(VOSS, 10, 14, 0, 3, interleaved, walk(200, 2)),
        "shuffled_band_pass_keyless": table(0, 12, 20, 0, 2, shuffled, walk(222, 3)),
        "nan_flags": table(VOSS | FIRST_VALID | WARM_UP_NAN, 10, 20, 1, 2, interleaved, nans),
        "two_columns_doubles": table(VOSS | TWO_COLUMNS | IN64 | OUT64 | WARM_UP_NAN, 6, 16, 2, 2,
                                     sorted_codes(6, 20, 4), walk(248, 6)),
        "in_place_split": table(VOSS | IN_PLACE | SPLIT | FIRST_VALID, 10, 18, 1, 1, interleaved, nans, (3, 7)),
        "split_sorted_out64": table(VOSS | OUT64 | SPLIT, 8, 20, 3, 3, sorted_codes(8, 25), walk(200, 7), (2, 5)),
        "long_order": table(VOSS | IN64, 4, 20, 20, 1, sorted_codes(4, 60), walk(240, 8)),
        "code_out_of_range": table(VOSS, 5, 20, 1, 2, sorted_codes(5, 20)[:-1] + [5], walk(100, 9)),
        "one_row_groups": table(VOSS | WARM_UP_NAN, 23, 20, 0, 1, list(range(23)) * 2, walk(46, 10)),
    }
    for name, data in seeds.items():
        with open(os.path.join(corpus, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
