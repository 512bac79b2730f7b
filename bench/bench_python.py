#!/usr/bin/env python3
"""Speed of the Python package against the bare ctypes call, and of
workers=N against one thread. Ratios come from one run, cases interleaved
round by round, best round of each kept (the machine may be shared). The
goals are bench/goals.txt's (its python rows).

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

Against the memory's rate: workers = the CPU count against a copy of the
frame's bytes into an existing array by as many threads (np.copyto on
contiguous parts; goal: within 2 times).

Out of cache (out_of_cache): wide_band_pass(array, 20, axis=0, workers=1)
on a time-major float64 array of 10^5 bars x 512 symbols (410 MB each way),
with out= an existing array and into a new one, against a one-thread copy
of the same bytes into an existing array and into a new one.

The numba peer (numba_peer): the band-pass recursion as a user would write
it with numba, a @njit loop over the rows of a time-major float64 array of
10^5 bars x 512 symbols with the inner loop over the symbols (LLVM
vectorises it across symbols; no fast-math), into a new array and into an
existing one, against wide_band_pass(array, 20, axis=0) without and with
out=, one thread each. Goal: no slower. Needs numba (skipped without it):
python/requirements/bench.txt pins it, e.g.

    python3 -m venv build/venvs/bench
    build/venvs/bench/bin/pip install --require-hashes --only-binary=:all: -r python/requirements/bench.txt
    build/venvs/bench/bin/python bench/bench_python.py --baseline /tmp/old/python ...

The polars plugin (rows of the long tables' cases): the expressions of
vossfilters.polars on the plugin (vossfilters-polars), .over("symbol") and
by="symbol", eager and lazy, integer and string keys, on the table sorted
by time, against polars' own ewm_mean(alpha=0.1).over("symbol") on the same
frame (eager or lazy alike), polars on its own threads. Goals in
bench/goals.txt. Needs a venv with polars and the plugin, e.g.
build/venvs/polars-newest/bin/python after .ci/steps/28-polars-plugin.sh
(the rows are left out without them).

Per call, at 5,000 bars: the bare call is the entry point through ctypes with
its arguments ready (float32 arrays made beforehand, addresses as ints);
every other line is a whole package call on the input shown, conversions
included. Threads: the same 2-D input with workers=1 and workers=N. Long
tables: by= on 2,000 shuffled symbols of 500 rows against
groupby(...).transform, with string and categorical keys.

Long tables by symbol (long_tables): the cases of LONG_TABLE_CASES, a table
of (name, the call on a LongTable) rows, at 200 x 5,000, 2,000 x 500 and
20,000 x 50 (10^6 rows) in one run: by= on the table sorted by symbol and on
the table sorted by time, with categorical, integer and string keys, beside
the same values' 2-D call and the 2-D call plus a numpy gather of the values
into symbol order and a scatter back. Goals (bench/goals.txt): by= within
1.5 times the 2-D call (sorted by symbol) and the 2-D call with its gather
and scatter (sorted by time). long_table_workers: by= at 10^7 rows with
workers=N against workers=1.
"""
import argparse
import ctypes
import importlib.util
import math
import os
import re
import sys
import timeit
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pandas as pd

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "python"))
import vossfilters  # noqa: E402


def judge(case, figure):
    """The case's goal from bench/goals.txt (its python rows: SUITE CASES OP
    OVER WHERE:LIMIT), judged against the figure."""
    with open(os.path.join(ROOT, "bench", "goals.txt")) as rows:
        for words in (line.split() for line in rows):
            if len(words) > 4 and words[0] == "python" and re.fullmatch(words[1], case):
                limit = float(next(w for w in words[4:] if w.startswith("any:"))[4:])
                met = figure <= limit if words[2] == "<=" else figure >= limit
                return f"goal {words[2]} {limit:g}: {'met' if met else 'NOT met'}"
    return "no goal"


def walk(seed, shape, axis=-1):
    """Prices: a random walk from 100 along `axis`, drawn from `seed`."""
    return 100 + np.cumsum(np.random.default_rng(seed).normal(size=shape), axis=axis)


def best_of_interleaved(cases, rounds, number):
    best = {name: float("inf") for name in cases}
    for _ in range(rounds):
        for name, call in cases.items():
            best[name] = min(best[name], timeit.timeit(call, number=number) / number)
    return best


def per_call(rounds, bars=5000):
    lib = vossfilters.library()
    prices = walk(1, bars)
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
    prices = walk(3, number).tolist()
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
          f"({judge('stream-update', ratio)})")


def polars_series(rounds, bars=1_000_000):
    """voss on a polars Series against voss on the float64 ndarray of the
    same values. Goal: at most 1.2 times the ndarray call."""
    try:
        import polars as pl
    except ImportError:
        print("polars Series against ndarray: polars is not installed here, skipped")
        return
    prices = walk(4, bars)
    series = pl.Series("close", prices)
    cases = {"ndarray": lambda: vossfilters.voss(prices, 20, 1),
             "polars": lambda: vossfilters.voss(series, 20, 1)}
    best = best_of_interleaved(cases, rounds, 1)
    ratio = best["polars"] / best["ndarray"]
    print(f"polars Series against ndarray, voss of {bars} values (best of {rounds} interleaved rounds):")
    print(f"  voss(float64 ndarray)  {best['ndarray'] * 1e3:7.2f} ms")
    print(f"  voss(polars Series)    {best['polars'] * 1e3:7.2f} ms  {ratio:4.2f}x  "
          f"({judge('polars-series', ratio)})")


def threads(rounds, shapes, workers):
    print(f"workers=N against workers=1 (best of {rounds} interleaved rounds, {os.cpu_count()} CPUs):")
    call = vossfilters.library()._voss_call(20, 1)
    for symbols, bars, kind in shapes:
        lanes = walk(2, (symbols, bars))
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


def threaded_copy(source, target, pool, threads):
    """source into target (both C-contiguous, same shape) by `threads`
    threads, each on a contiguous part."""
    flat_in, flat_out = source.reshape(-1), target.reshape(-1)
    bounds = [flat_in.size * k // threads for k in range(threads + 1)]
    list(pool.map(lambda k: np.copyto(flat_out[bounds[k]:bounds[k + 1]], flat_in[bounds[k]:bounds[k + 1]]),
                  range(threads)))


def many_series(rounds, columns, bars, baseline):
    frame = pd.DataFrame(walk(4, (bars, columns), axis=0))
    everyone = os.cpu_count() or 1
    cases = {
        "workers=1": lambda: vossfilters.voss(frame, 20, 1),
        f"workers={everyone}": lambda: vossfilters.voss(frame, 20, 1, workers=everyone),
    }
    # The memory's rate: the frame's bytes copied into an existing array.
    frame_values = frame.to_numpy()
    frame_bytes = frame_values if frame_values.flags.c_contiguous else np.ascontiguousarray(frame_values)
    copied = np.empty_like(frame_bytes)
    copy_pool = ThreadPoolExecutor(everyone)
    cases[f"copy of the frame, {everyone} threads"] = lambda: threaded_copy(frame_bytes, copied, copy_pool, everyone)
    cases["copy of the frame, 1 thread"] = lambda: np.copyto(copied, frame_bytes)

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
    copy_pool.shutdown()
    moved = 16 * columns * bars / 1e9
    print(f"voss(frame, 20, 1), float64 DataFrame of {columns} columns x {bars} rows "
          f"(best of {rounds} interleaved rounds, {everyone} CPUs):")
    for name in [name for name in cases if "periods" not in name and "calls" not in name]:
        line = f"  {name:34s} {best[name] * 1e3:8.1f} ms  {moved / best[name]:5.1f} GB/s"
        if not name.startswith("baseline") and not name.startswith("copy"):
            line += f"  {best['workers=1'] / best[name]:5.2f}x workers=1"
            if baseline is not None:
                line += f"  {best['baseline, ' + name.split(', ')[-1]] / best[name]:5.2f}x the baseline's"
        print(line)
    threads = best["workers=1"] / best[f"workers={everyone}"]
    print(f"  {everyone} workers: {threads / everyone:4.2f} of linear scaling")
    against_copy = best[f"workers={everyone}"] / best[f"copy of the frame, {everyone} threads"]
    print(f"  workers={everyone}: {against_copy:4.2f}x the time of the {everyone}-thread copy "
          f"({judge('frame-workers-vs-copy', against_copy)})")
    if baseline is not None:
        gain = best["baseline, workers=1"] / best["workers=1"]
        print(f"  workers=1: {gain:5.2f}x faster than the baseline ({judge('frame-workers1-vs-baseline', gain)})")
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


class LongTable:
    """One long table of `symbols` x `bars` closes, in both orders (sorted by
    symbol: each symbol's rows together; sorted by time: the symbols
    interleaved), with the symbol keys in each form the cases pass, and the
    same values as one 2-D array (a row per symbol)."""

    def __init__(self, symbols, bars):
        self.symbols, self.bars = symbols, bars
        self.wide = walk(8, (symbols, bars))
        self.by_symbol = self.wide.ravel()
        self.by_time = np.ascontiguousarray(self.wide.T).ravel()
        codes = {"symbol": np.repeat(np.arange(symbols), bars), "time": np.tile(np.arange(symbols), bars)}
        names = np.array([f"SYM{k:05d}" for k in range(symbols)], dtype=object)
        self.keys = {}
        for order, code in codes.items():
            self.keys[order, "integer"] = code
            self.keys[order, "categorical"] = pd.Series(pd.Categorical.from_codes(code, names))
            self.keys[order, "string"] = names[code]
        self.into_symbols = np.argsort(codes["time"], kind="stable")  # the gather into symbol order
        self.out = np.empty_like(self.by_time)
        self.frames = {}

    def values(self, order):
        return self.by_symbol if order == "symbol" else self.by_time

    def polars(self, keys):
        """The table sorted by time as a polars DataFrame (columns symbol,
        close), integer or string keys; None without polars."""
        if keys not in self.frames:
            try:
                import polars as pl
            except ImportError:
                return None
            symbols = self.keys["time", keys]
            self.frames[keys] = pl.DataFrame({"symbol": pl.Series(list(symbols) if keys == "string" else symbols),
                                              "close": self.by_time})
        return self.frames[keys]

    def gather_scatter(self):
        """The 2-D call on the time-sorted table: its values gathered into
        symbol order, and the results scattered back."""
        gathered = self.by_time[self.into_symbols].reshape(self.symbols, self.bars)
        self.out[self.into_symbols] = vossfilters.voss(gathered, 20, 1).reshape(-1)
        return self.out


def by_case(order, keys, workers=1):
    return lambda table: lambda: vossfilters.voss(table.values(order), 20, 1, by=table.keys[order, keys],
                                                  workers=workers)


def polars_plugin():
    """vossfilters.polars on the plugin, or None where polars or the plugin
    (vossfilters-polars) is not installed here."""
    try:
        import vossfilters.polars as vfp
    except ImportError:
        return None
    return vfp if vfp.plugin_path() is not None else None


def polars_case(keys, expression, lazy=False, needs_plugin=True):
    """A polars case on the time-sorted table: with_columns of
    `expression(vfp, pl)`, eager or lazy."""
    def make(table):
        frame = table.polars(keys)
        vfp = polars_plugin()
        if frame is None or (needs_plugin and vfp is None):
            return None
        import polars as pl
        made = expression(vfp, pl).alias("out")
        if lazy:
            plan = frame.lazy()
            return lambda: plan.with_columns(made).collect()
        return lambda: frame.with_columns(made)
    return make


#: The polars cases, on the table sorted by time: (name, expression), each
#: eager and lazy, with integer and string keys; the first is the anchor.
POLARS_EXPRESSIONS = [
    ("ewm_mean(alpha=0.1).over", lambda vfp, pl: pl.col("close").ewm_mean(alpha=0.1).over("symbol")),
    ("voss(...).over", lambda vfp, pl: vfp.voss(pl.col("close"), 20, 1).over("symbol")),
    ("wide_band_pass(...).over", lambda vfp, pl: vfp.wide_band_pass(pl.col("close"), 20).over("symbol")),
    ("voss(..., by=)", lambda vfp, pl: vfp.voss(pl.col("close"), 20, 1, by="symbol")),
    ("wide_band_pass(..., by=)", lambda vfp, pl: vfp.wide_band_pass(pl.col("close"), 20, by="symbol")),
]
POLARS_CASES = [
    (f"polars {name}{', lazy' if lazy else ''}, {keys} keys",
     polars_case(keys, expression, lazy, needs_plugin=position > 0))
    for keys in ("integer", "string") for lazy in (False, True)
    for position, (name, expression) in enumerate(POLARS_EXPRESSIONS)
]

#: The long tables' cases: (name, a function of a LongTable giving the call
#: to time, or None where the case cannot run here). voss(close, 20, 1) per
#: symbol, workers=1.
LONG_TABLE_CASES = [
    ("2-D call", lambda table: lambda: vossfilters.voss(table.wide, 20, 1)),
    ("2-D call + gather/scatter", lambda table: table.gather_scatter),
    ("by=, sorted by symbol, categorical keys", by_case("symbol", "categorical")),
    ("by=, sorted by symbol, integer keys", by_case("symbol", "integer")),
    ("by=, sorted by symbol, string keys", by_case("symbol", "string")),
    ("by=, sorted by time, categorical keys", by_case("time", "categorical")),
    ("by=, sorted by time, integer keys", by_case("time", "integer")),
    ("by=, sorted by time, string keys", by_case("time", "string")),
] + POLARS_CASES
#: The ratios reported: (case, over the sum of these cases, its goal's case name in bench/goals.txt).
LONG_TABLE_RATIOS = [
    (f"by=, sorted by {order}, {keys} keys", over, f"by-{order}-sorted/{keys}")
    for order, over in (("symbol", ["2-D call"]), ("time", ["2-D call + gather/scatter"]))
    for keys in ("categorical", "integer", "string")
] + [
    # The polars plugin against polars' own ewm_mean().over on the same
    # frame, eager or lazy alike; {shape} is the table's symbols x bars.
    (f"polars {name}{lazy}, {keys} keys", [f"polars ewm_mean(alpha=0.1).over{lazy}, {keys} keys"],
     f"polars-{'by' if 'by=' in name else 'over'}/{keys}/{{shape}}")
    for keys in ("integer", "string") for lazy in ("", ", lazy") for name, _ in POLARS_EXPRESSIONS[1:]
]


def long_tables(rounds, shapes):
    """The cases of LONG_TABLE_CASES at each shape, interleaved round by
    round, and their ratios against the 2-D call (and its gather/scatter)."""
    print(f"Long tables: voss(close, 20, 1) per symbol, workers=1 (best of {rounds} interleaved rounds):")
    for symbols, bars in shapes:
        table = LongTable(symbols, bars)
        cases = {name: make(table) for name, make in LONG_TABLE_CASES}
        best = best_of_interleaved({name: call for name, call in cases.items() if call is not None}, rounds, 1)
        print(f"  {symbols} symbols x {bars} bars ({symbols * bars} rows):")
        for name, seconds in best.items():
            print(f"    {name:44s} {seconds * 1e3:8.2f} ms")
        for name, over, goal in LONG_TABLE_RATIOS:
            if name in best and all(case in best for case in over):
                ratio = best[name] / sum(best[case] for case in over)
                goal = goal.format(shape=f"{symbols}x{bars}")
                print(f"    {name}: {ratio:5.2f}x the {' + '.join(over)} ({judge(goal, ratio)})")


def long_table_workers(rounds, symbols=2000, bars=5000, workers=(1, 2, 4, 8)):
    """by= at 10^7 rows with workers=N against workers=1."""
    table = LongTable(symbols, bars)
    cases = {(order, n): by_case(order, "categorical", n)(table) for order in ("symbol", "time") for n in workers}
    best = best_of_interleaved(cases, rounds, 1)
    print(f"by= with workers=N, {symbols} symbols x {bars} bars, categorical keys "
          f"(best of {rounds} interleaved rounds, {os.cpu_count()} CPUs):")
    for order in ("symbol", "time"):
        gains = "  ".join(f"{n}: {best[order, 1] / best[order, n]:4.2f}x" for n in workers)
        print(f"  sorted by {order}: one thread {best[order, 1] * 1e3:7.1f} ms;  {gains}")


DEG_TO_RAD = 0.017453292519444445


def numba_band_pass():
    """The user's band-pass loop, compiled by numba, or None without numba:
    band_pass(x, period, out) over a (bars, symbols) float64 array, the
    recursion in float64 on out itself, the inner loop over the symbols."""
    try:
        import numba
    except ImportError:
        return None

    @numba.njit
    def band_pass(x, period, out):
        edge = math.cos(DEG_TO_RAD * 0.25 * 360.0 / period)
        alpha = 1.0 / edge - math.sqrt(1.0 / (edge * edge) - 1.0)
        gain, feedback = (1.0 - alpha) * 0.5, (1.0 + alpha) * math.cos(DEG_TO_RAD * 360.0 / period)
        out[:5] = 0.0
        for i in range(5, x.shape[0]):
            for s in range(x.shape[1]):
                out[i, s] = gain * (x[i, s] - x[i - 2, s]) + feedback * out[i - 1, s] - alpha * out[i - 2, s]
        return out
    return band_pass


def report(best, values, pairs):
    """Each case's best time, then each (ours, theirs, goal) pair's ratio judged."""
    for name, seconds in best.items():
        print(f"  {name:28s} {seconds * 1e3:7.1f} ms  {seconds / values * 1e9:5.2f} ns a value")
    for ours, theirs, case in pairs:
        ratio = best[ours] / best[theirs]
        print(f"  {ours}: {ratio:4.2f}x the time of the {theirs} ({judge(case, ratio)})")


def numba_peer(rounds, bars=100_000, symbols=512):
    """wide_band_pass(array, 20, axis=0) against the numba loop, on one
    thread, into new arrays and with out= into existing ones."""
    band_pass = numba_band_pass()
    if band_pass is None:
        print("numba peer: numba is not installed for this Python "
              "(python/requirements/bench.txt pins it), skipped")
        return
    import numba
    array = walk(5, (bars, symbols), axis=0)
    into, peer_into = np.empty_like(array), np.empty_like(array)
    band_pass(array[:10], 20, np.empty_like(array[:10]))  # compiled before the clock
    cases = {
        "numba loop, new array": lambda: band_pass(array, 20, np.empty_like(array)),
        "wide_band_pass, new array": lambda: vossfilters.wide_band_pass(array, 20, axis=0),
        "numba loop, existing array": lambda: band_pass(array, 20, peer_into),
        "wide_band_pass, out=": lambda: vossfilters.wide_band_pass(array, 20, axis=0, out=into),
    }
    best = best_of_interleaved(cases, rounds, 1)
    values = bars * symbols
    print(f"numba peer: band-pass of a time-major float64 array of {bars} bars x {symbols} symbols, one thread "
          f"(numba {numba.__version__}; best of {rounds} interleaved rounds):")
    report(best, values, (("wide_band_pass, new array", "numba loop, new array", "numba-peer/new-array"),
                          ("wide_band_pass, out=", "numba loop, existing array", "numba-peer/out")))


def out_of_cache(rounds, bars=100_000, symbols=512):
    """wide_band_pass(array, 20, axis=0, workers=1) on a time-major float64
    array far larger than the caches, into an existing array (out=) and into
    a new one, against a one-thread copy of the same bytes into an existing
    array and into a new one."""
    array = walk(6, (bars, symbols), axis=0)
    into, copied = np.empty_like(array), np.empty_like(array)
    cases = {
        "copy, existing array": lambda: np.copyto(copied, array),
        "wide_band_pass, out=": lambda: vossfilters.wide_band_pass(array, 20, axis=0, workers=1, out=into),
        "copy, new array": lambda: array.copy(),
        "wide_band_pass, new array": lambda: vossfilters.wide_band_pass(array, 20, axis=0, workers=1),
    }
    best = best_of_interleaved(cases, rounds, 1)
    values = bars * symbols
    print(f"out of cache: band-pass of a time-major float64 array of {bars} bars x {symbols} symbols "
          f"({array.nbytes / 1e6:.0f} MB each way), one thread (best of {rounds} interleaved rounds):")
    report(best, values, (("wide_band_pass, out=", "copy, existing array", "out-of-cache/out-vs-copy"),
                          ("wide_band_pass, new array", "copy, new array", "out-of-cache/new-vs-copy")))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--library", help="path of the shared library")
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--quick", action="store_true", help="small sizes, few rounds (a smoke run)")
    parser.add_argument("--baseline", help="python/ folder of another copy of the package, to compare with")
    parser.add_argument("--baseline-library", help="the library that copy loads")
    parser.add_argument("--only", nargs="+", choices=["per_call", "streams", "many", "numba", "out_of_cache",
                                                      "polars", "threads", "long_table", "long_tables",
                                                      "long_table_workers"],
                        help="run these parts alone")
    args = parser.parse_args()
    if args.library:
        vossfilters.load(args.library)
    baseline = None
    if args.baseline:
        baseline = load_baseline(args.baseline, args.baseline_library or vossfilters.library().path)
    if args.quick:
        many_series(1, 16, 2000, baseline)
        numba_peer(1, bars=2000, symbols=16)
        out_of_cache(1, bars=2000, symbols=16)
        per_call(2, bars=500)
        stream_updates(2, number=1000)
        polars_series(2, bars=10_000)
        threads(1, [(8, 1000, "array")], (1, 2))
        long_table(1, 50, 100)
        long_tables(1, [(20, 100), (200, 10)])
        long_table_workers(1, 50, 200, (1, 2))
        return
    parts = {
        "per_call": lambda: per_call(args.rounds),
        "streams": lambda: stream_updates(args.rounds),
        "many": lambda: many_series(max(args.rounds // 3, 3), 512, 100_000, baseline),
        "numba": lambda: numba_peer(max(args.rounds // 3, 3)),
        "out_of_cache": lambda: out_of_cache(max(args.rounds // 3, 3)),
        "polars": lambda: polars_series(args.rounds),
        "threads": lambda: threads(max(args.rounds // 3, 3), [(500, 5000, "array"), (500, 5000, "DataFrame"),
                                                              (16, 500_000, "array")], (1, 2, 4, 8)),
        "long_table": lambda: long_table(max(args.rounds // 3, 3), 2000, 500),
        "long_tables": lambda: long_tables(max(args.rounds // 2, 5), [(200, 5000), (2000, 500), (20000, 50)]),
        "long_table_workers": lambda: long_table_workers(max(args.rounds // 3, 3)),
    }
    for name, part in parts.items():
        if not args.only or name in args.only:
            part()


if __name__ == "__main__":
    main()
