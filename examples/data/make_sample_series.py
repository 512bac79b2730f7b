#!/usr/bin/env python3
"""Writes sample_prices.txt: 300 synthetic daily closes, a seeded random walk
with a 20-bar cycle of amplitude 3 on top. Plain Python, so the file is the
same on every machine: python3 make_sample_series.py > sample_prices.txt"""
import math
import random

rng = random.Random(20261221)
level = 100.0
for bar in range(300):
    level += rng.gauss(0.0, 0.6)
    print(f"{level + 3.0 * math.sin(2.0 * math.pi * bar / 20.0):.4f}")
