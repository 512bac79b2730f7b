#!/usr/bin/env python3
"""Speed of the Python package against the bare ctypes call, and of
workers=N against one thread. Ratios come from one run, cases interleaved
round by round, best round of each kept (the machine may be shared).

    /usr/bin/python3 bench/bench_python.py [--library PATH] [--rounds N] [--quick]
        [--baseline FOLDER [--baseline-library PATH]]

polars: voss of a polars Series of 10^6 values (with its conversions in and
out, nulls where NaN) against voss of the same values as a float64 ndarray;
goal at most 1.2 times. Needs polars (skipped without it): run it with a
venv's python that has it, e.g. build/venvs/newest/bin/python.

Stream updates: VossStream.update against the bare ctypes call of the C
update with its arguments ready, value by value in a loop.

Many series: voss(frame, 20, 1) on a float64 DataFrame of 512 columns x 10^5
rows, workers=1 and workers = the CPU count, against the same call of
another copy of the package (--baseline: its python/ folder, e.g. a
worktree of an older commit, with --baseline-library its library), in one
run; GB/s counts the frame read and the result written (8 bytes a value
each way). "array bars x series" and "array series x bars": the frame's
values as an array and its transposed copy, whose float32 blocks keep each
one's memory order (bars outermost read by the engine through strides, or
one row per series). A sweep of 96 periods on one series of 10^5 against 96 calls.

Per call, at 5,000 bars: the bare call is the entry point through ctypes with
its arguments ready (float32 arrays made beforehand, addresses as ints);
every other line is a whole package call on the input shown, conversions
included. Threads: the same 2-D input with workers=1 and workers=N. Long
tables: by= on 2,000 shuffled symbols of 500 rows against
groupby(...).transform, with string and categorical keys.
"""
import argparse
import ctypes
import importlib.util
import os
import sys
import timeit
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pandas as pd

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "python"))
import vossfilters  # noqa: E402


def best_of_interleaved(cases, rounds, number):
    best = {name: float("inf") for name in cases}
    for _ in range(rounds):
        for name, call in cases.items():
            best[name] = min(best[name], timeit.timeit(call, number=number) / number)
    return best


def per_call(rounds, bars=5000):
    lib = vossfilters.library()
    prices = 100 + np.cumsum(np.random.default_rng(1).normal(size=bars))
    prices32 = prices.astype(np.float32)
    output = np.empty(bars, np.float32)
    source, target = prices32.ctypes.data, output.ctypes.data
    band_pass = ctypes.CDLL(lib.path).WideBandPassFilter
    band_pass.argtypes = [ctypes.c_void_p, ctypes.c_int32, ctypes.c_int32, ctypes.c_void_p]
    band_pass.restype = None
    voss = ctypes.CDLL(lib.path).Voss
    voss.argtypes = [ctypes.c_void_p, ctypes.c_int32, ctypes.c_int32, ctypes.c_int32, ctypes.c_void_p]
    voss.restype = None
    series = pd.Series(prices, index=pd.bdate_range("2000-01-03", periods=bars), name="close")
    cases = {
        "bare ctypes call, band-pass": lambda: band_pass(source, 20, bars, target),
        "wide_band_pass(float64 ndarray)": lambda: vossfilters.wide_band_pass(prices, 20),
        "wide_band_pass(float32 ndarray, dtype=float32)":
            lambda: vossfilters.wide_band_pass(prices32, 20, dtype=np.float32),
        "Library.raw_wide_band_pass(float32 ndarray)": lambda: lib.raw_wide_band_pass(prices32, 20),
        "wide_band_pass(Series)": lambda: vossfilters.wide_band_pass(series, 20),
        "bare ctypes call, voss": lambda: voss(source, 20, 1, bars, target),
        "voss(float64 ndarray)": lambda: vossfilters.voss(prices, 20, 1),
        "voss(Series)": lambda: vossfilters.voss(series, 20, 1),
    }
    best = best_of_interleaved(cases, rounds, 2000)
    print(f"Per call at {bars} bars (best of {rounds} interleaved rounds):")
    for name, seconds in best.items():
        bare = best["bare ctypes call, voss" if "voss" in name else "bare ctypes call, band-pass"]
        print(f"  {name:48s} {seconds * 1e6:7.2f} us  {seconds / bare:5.2f}x bare  "
              f"(+{(seconds - bare) * 1e6:5.2f} us)")


def stream_updates(rounds, number=20000):
    """One VossStream.update against the bare ctypes call of the same C
    function, its arguments ready (the handle and the result's address as
    ints). Goal: at most 1.5 times the bare call."""
    lib = vossfilters.library()
    prices = (100 + np.cumsum(np.random.default_rng(3).normal(size=number))).tolist()
    streams = lib.streams()
    update = ctypes.CDLL(streams.path).VossFiltersStreamUpdate
    update.argtypes = [ctypes.c_void_p, ctypes.c_float, ctypes.c_void_p]
    update.restype = ctypes.c_int32
    handle = ctypes.c_void_p()
    streams.create_voss(20, 1, ctypes.byref(handle))
    result = ctypes.c_float()
    address, raw = ctypes.addressof(result), handle.value
    stream = vossfilters.VossStream(20, 1)
    stream.update_many(prices[:20])  # past the warm-up, as in a live loop

    def bare():
        for x in prices:
            update(raw, x, address)

    def wrapped():
        step = stream.update
        for x in prices:
            step(x)

    best = best_of_interleaved({"bare": bare, "update": wrapped}, rounds, 1)
    streams.destroy(raw)
    ratio = best["update"] / best["bare"]
    print(f"Stream updates, predict 1 (best of {rounds} interleaved rounds of {number}):")
    print(f"  bare ctypes call   {best['bare'] / number * 1e9:7.1f} ns")
    print(f"  VossStream.update  {best['update'] / number * 1e9:7.1f} ns  {ratio:4.2f}x bare  "
          f"(goal 1.5x: {'met' if ratio <= 1.5 else 'NOT met'})")


def polars_series(rounds, bars=1_000_000):
    """voss on a polars Series against voss on the float64 ndarray of the
    same values. Goal: at most 1.2 times the ndarray call."""
    try:
        import polars as pl
    except ImportError:
        print("polars Series against ndarray: polars is not installed here, skipped")
        return
    prices = 100 + np.cumsum(np.random.default_rng(4).normal(size=bars))
    series = pl.Series("close", prices)
    cases = {"ndarray": lambda: vossfilters.voss(prices, 20, 1),
             "polars": lambda: vossfilters.voss(series, 20, 1)}
    best = best_of_interleaved(cases, rounds, 1)
    ratio = best["polars"] / best["ndarray"]
    print(f"polars Series against ndarray, voss of {bars} values (best of {rounds} interleaved rounds):")
    print(f"  voss(float64 ndarray)  {best['ndarray'] * 1e3:7.2f} ms")
    print(f"  voss(polars Series)    {best['polars'] * 1e3:7.2f} ms  {ratio:4.2f}x  "
          f"(goal 1.2x: {'met' if ratio <= 1.2 else 'NOT met'})")


def threads(rounds, shapes, workers):
    print(f"workers=N against workers=1 (best of {rounds} interleaved rounds, {os.cpu_count()} CPUs):")
    call = vossfilters.library()._voss_call(20, 1)
    for symbols, bars, kind in shapes:
        lanes = 100 + np.cumsum(np.random.default_rng(2).normal(size=(symbols, bars)), axis=1)
        data = pd.DataFrame(lanes.T) if kind == "DataFrame" else lanes
        axis = {} if kind == "DataFrame" else {"axis": 1}
        cases = {n: (lambda n=n: vossfilters.voss(data, 20, 1, workers=n, **axis)) for n in workers}
        # The floor: bare ctypes calls on N threads of their own, the float32
        # arrays and the pools made beforehand.
        inputs = lanes.astype(np.float32)
        outputs = np.empty_like(inputs)
        source, target, stride = inputs.ctypes.data, outputs.ctypes.data, 4 * bars

        def bare(rows):
            for row in rows:
                call(source + stride * row, bars, target + stride * row)

        pools = {n: ThreadPoolExecutor(n) for n in workers}
        for n in workers:
            cases[f"bare {n}"] = (lambda n=n: list(pools[n].map(bare, [range(k, symbols, n) for k in range(n)])))
        best = best_of_interleaved(cases, rounds, 1)
        for pool in pools.values():
            pool.shutdown()
        speedups = "  ".join(f"{n}: {best[1] / best[n]:4.2f}x" for n in workers)
        floor = "  ".join(f"{n}: {best['bare 1'] / best[f'bare {n}']:4.2f}x" for n in workers)
        print(f"  voss, {kind} of {symbols} x {bars} bars: one thread {best[1] * 1e3:6.1f} ms;  {speedups}")
        print(f"      bare ctypes calls alone: one thread {best['bare 1'] * 1e3:6.1f} ms;  {floor}")


def load_baseline(folder, library_path):
    """The package in `folder` (a python/ folder) as module vossfilters_baseline."""
    found = importlib.util.spec_from_file_location("vossfilters_baseline",
                                                   os.path.join(folder, "vossfilters", "__init__.py"),
                                                   submodule_search_locations=[os.path.join(folder, "vossfilters")])
    module = importlib.util.module_from_spec(found)
    sys.modules[found.name] = module
    found.loader.exec_module(module)
    module.load(library_path)
    return module


def many_series(rounds, columns, bars, baseline):
    frame = pd.DataFrame(100 + np.cumsum(np.random.default_rng(4).normal(size=(bars, columns)), axis=0))
    everyone = os.cpu_count() or 1
    cases = {
        "workers=1": lambda: vossfilters.voss(frame, 20, 1),
        f"workers={everyone}": lambda: vossfilters.voss(frame, 20, 1, workers=everyone),
    }

    # The float32 copy keeps the input's memory order: bars outermost (the
    # frame's values) read by strides, or one row per series.
    bars_outermost = frame.to_numpy()
    rows = np.ascontiguousarray(bars_outermost.T)
    for n in (1, everyone):
        cases[f"array bars x series, workers={n}"] = lambda n=n: vossfilters.voss(bars_outermost, 20, 1, axis=0, workers=n)
        cases[f"array series x bars, workers={n}"] = lambda n=n: vossfilters.voss(rows, 20, 1, workers=n)
    if baseline is not None:
        cases["baseline, workers=1"] = lambda: baseline.voss(frame, 20, 1)
        cases[f"baseline, workers={everyone}"] = lambda: baseline.voss(frame, 20, 1, workers=everyone)
    one = frame[0].to_numpy()
    periods = list(range(10, 106))
    cases["sweep of 96 periods, one series"] = lambda: vossfilters.voss(one, periods, 1)
    cases["96 calls, one series"] = lambda: [vossfilters.voss(one, period, 1) for period in periods]
    best = best_of_interleaved(cases, rounds, 1)
    moved = 16 * columns * bars / 1e9
    print(f"voss(frame, 20, 1), float64 DataFrame of {columns} columns x {bars} rows "
          f"(best of {rounds} interleaved rounds, {everyone} CPUs):")
    for name in [name for name in cases if "periods" not in name and "calls" not in name]:
        line = f"  {name:34s} {best[name] * 1e3:8.1f} ms  {moved / best[name]:5.1f} GB/s"
        if not name.startswith("baseline"):
            line += f"  {best['workers=1'] / best[name]:5.2f}x workers=1"
            if baseline is not None:
                line += f"  {best['baseline, ' + name.split(', ')[-1]] / best[name]:5.2f}x the baseline's"
        print(line)
    threads = best["workers=1"] / best[f"workers={everyone}"]
    print(f"  {everyone} workers: {threads / everyone:4.2f} of linear scaling")
    sweep, calls = best["sweep of 96 periods, one series"], best["96 calls, one series"]
    print(f"  sweep of 96 periods on one series of {bars}: {sweep * 1e3:6.1f} ms, 96 calls {calls * 1e3:6.1f} ms "
          f"({calls / sweep:4.2f}x)")


def long_table(rounds, symbols, bars):
    """by= on a shuffled long table against groupby(...).transform, with
    string keys and with categorical ones."""
    rng = np.random.default_rng(7)
    keys = np.repeat([f"SYM{k:05d}" for k in range(symbols)], bars)
    close = 100 + np.cumsum(rng.normal(size=symbols * bars))
    order = rng.permutation(symbols * bars)
    table = pd.DataFrame({"symbol": keys[order], "close": close[order]})
    categorical = table["symbol"].astype("category")

    def transform(by):
        return table["close"].groupby(by, observed=True).transform(lambda part: vossfilters.voss(part, 20, 1))
    cases = {
        "by=, string keys": lambda: vossfilters.voss(table["close"], 20, 1, by=table["symbol"]),
        "groupby.transform, string keys": lambda: transform(table["symbol"]),
        "by=, categorical keys": lambda: vossfilters.voss(table["close"], 20, 1, by=categorical),
        "groupby.transform, categorical keys": lambda: transform(categorical),
    }
    best = best_of_interleaved(cases, rounds, 1)
    print(f"voss(close, 20, 1, by=symbol), {symbols} shuffled symbols of {bars} rows "
          f"(best of {rounds} interleaved rounds):")
    for name, seconds in best.items():
        print(f"  {name:36s} {seconds * 1e3:8.1f} ms")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--library", help="path of the shared library")
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--quick", action="store_true", help="small sizes, few rounds (a smoke run)")
    parser.add_argument("--baseline", help="python/ folder of another copy of the package, to compare with")
    parser.add_argument("--baseline-library", help="the library that copy loads")
    args = parser.parse_args()
    if args.library:
        vossfilters.load(args.library)
    baseline = None
    if args.baseline:
        baseline = load_baseline(args.baseline, args.baseline_library or vossfilters.library().path)
    if args.quick:
        many_series(1, 16, 2000, baseline)
        per_call(2, bars=500)
        stream_updates(2, number=1000)
        polars_series(2, bars=10_000)
        threads(1, [(8, 1000, "array")], (1, 2))
        long_table(1, 50, 100)
        return
    per_call(args.rounds)
    stream_updates(args.rounds)
    many_series(max(args.rounds // 3, 3), 512, 100_000, baseline)
    polars_series(args.rounds)
    threads(max(args.rounds // 3, 3),
            [(500, 5000, "array"), (500, 5000, "DataFrame"), (16, 500_000, "array")], (1, 2, 4, 8))
    long_table(max(args.rounds // 3, 3), 2000, 500)


if __name__ == "__main__":
    main()
