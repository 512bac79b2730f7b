#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_filters.cpp into corpus/fuzz_filters/ beside this script.

Each seed: period, predict and count as encoded integers (selector byte 0 then
four little-endian bytes: a plain int32), then float32 samples.
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def integer(value):
    return b"\x00" + struct.pack("<i", value)


def seed(period, predict, count, samples):
    return integer(period) + integer(predict) + integer(count) + struct.pack("<%df" % len(samples), *samples)


def walk(n, start=100.0):
    # A deterministic zig-zag walk, like a price series.
    values, x = [], start
    for i in range(n):
        x += math.sin(i * 0.7) + 0.3 * math.cos(i * 2.3)
        values.append(x)
    return values


nan, inf = float("nan"), float("inf")
SEEDS = {
    "ramp_period20_predict1": seed(20, 1, 12, [float(i) for i in range(12)]),
    "walk_period20_predict2": seed(20, 2, 200, walk(200)),
    "walk_period0": seed(0, 1, 40, walk(40)),
    "walk_period_negative": seed(-14, 3, 120, walk(120)),
    "walk_predict0": seed(10, 0, 64, walk(64)),
    "walk_predict_minus1": seed(20, -1, 30, walk(30)),
    "walk_predict_minus2": seed(20, -2, 30, walk(30)),
    "count_zero": seed(20, 1, 0, []),
    "count_negative": seed(20, 1, -1, [1.0]),
    "count_at_warm_up": seed(20, 1, 8, walk(8)),
    "predict_large": seed(20, 2147483647, 100, walk(100)),
    "period_extremes": seed(-2147483648, 1, 60, walk(60)),
    "nan_inf_spikes": seed(20, 1, 50, walk(20) + [nan, 1.0, inf, -inf] + walk(26)),
    "subnormals": seed(20, 1, 40, [math.ldexp(i % 9, -140) for i in range(40)]),
    "huge_values": seed(3, 1, 40, [(-1) ** i * 3.4028234663852886e38 for i in range(40)]),
    "long_high_order": seed(48, 300, 1024, walk(256)),
    # The predictor window: the largest order kept on the stack, the first
    # in a heap block, and orders that leave only a few indices to compute.
    "window_stack_limit": seed(20, 53, 1024, walk(256)),
    "window_heap": seed(20, 54, 1024, walk(256)),
    "window_heap_short": seed(30, 60, 200, walk(200)),
    "order_near_count_1": seed(20, 300, 906, walk(128)),
    "order_near_count_9": seed(20, 300, 914, walk(128)),
    "order_near_count_stack": seed(20, 50, 165, walk(165)),
}

if __name__ == "__main__":
    corpus = os.path.join(HERE, "corpus", "fuzz_filters")
    os.makedirs(corpus, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(corpus, name), "wb") as f:
            f.write(data)
