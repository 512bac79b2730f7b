#!/usr/bin/env python3
"""Both filters over a long table of many symbols (columns symbol, date,
close) on a dask.distributed cluster, each symbol's series filtered whole, in
date order, on one worker.

    python3 examples/filter_symbols_dask.py [--input FILE] [--output FILE]
        [--symbols N] [--bars N] [--partitions N] [--period N] [--predict N]
        [--scheduler ADDRESS | --workers N [--threads]] [--library PATH]

Without --input the table is made up: --symbols random walks of --bars
business days, some listed late (NaN closes before their first day of
trading), in shuffled row order. FILE is .csv (read by dask itself, so it may
be larger than memory; a glob of several files works too) or .pkl; the
result (symbol, date, close, band_pass, voss) is written the same way.
Without --scheduler a LocalCluster of --workers processes (threads with
--threads) is started on this machine.

The pattern: the symbol becomes the index (set_index shuffles each symbol's
rows into one partition), then every partition is split into one group per
symbol, sorted by date and filtered; `meta` tells dask the result's columns
without running anything. Each worker loads the library itself, on first use,
the way the package finds it there (installed package, VOSSFILTERS_LIBRARY,
...); --library PATH loads that file on every worker instead.
"""
import argparse
import contextlib
import os
import sys
import time

import numpy as np
import pandas as pd

HERE = os.path.dirname(os.path.abspath(__file__))
try:  # the installed package, where there is one
    import vossfilters
except ImportError:  # else the one of this source checkout, in ../python
    sys.path.insert(0, os.path.join(HERE, os.pardir, "python"))
    import vossfilters

RESULT_COLUMNS = ["date", "close", "band_pass", "voss"]


def make_table(symbols, bars, seed=1):
    """A long table of random-walk closes; a third of the symbols are listed
    late, and the rows come in no particular order."""
    rng = np.random.default_rng(seed)
    dates = pd.bdate_range("2000-01-03", periods=bars)
    closes = 50 + np.cumsum(rng.normal(scale=0.8, size=(symbols, bars)), axis=1)
    for row in range(0, symbols, 3):
        closes[row, :rng.integers(1, bars)] = np.nan
    table = pd.DataFrame({
        "symbol": np.repeat([f"SYM{k:04d}" for k in range(symbols)], bars),
        "date": np.tile(dates, symbols),
        "close": closes.ravel(),
    })
    return table.sample(frac=1.0, random_state=seed).reset_index(drop=True)


def filter_symbol(rows, period, predict):
    """The rows of one symbol, in date order, with both filters of its closes."""
    rows = rows.sort_values("date", kind="stable")
    close = rows["close"]
    return rows.assign(band_pass=vossfilters.wide_band_pass(close, period=period),
                       voss=vossfilters.voss(close, period=period, predict=predict))[RESULT_COLUMNS]


def filter_partition(partition, period, predict):
    """Every symbol of one partition (indexed by symbol, each symbol whole)."""
    if partition.empty:
        return result_meta(partition.index.dtype)
    groups = partition.groupby(level=0, group_keys=False, sort=True)
    return groups.apply(filter_symbol, period, predict)


def result_meta(index_dtype=object):
    """An empty frame of the result's columns and dtypes: dask's `meta`."""
    return pd.DataFrame({
        "date": pd.Series([], dtype="datetime64[ns]"),
        "close": pd.Series([], dtype="float64"),
        "band_pass": pd.Series([], dtype="float64"),
        "voss": pd.Series([], dtype="float64"),
    }, index=pd.Index([], dtype=index_dtype, name="symbol"))


def filter_table(table, period, predict):
    """The lazy dask result for a dask table of symbol, date, close."""
    by_symbol = table.set_index("symbol")
    return by_symbol.map_partitions(filter_partition, period, predict, meta=result_meta())


def read_table(path, partitions):
    import dask.dataframe as dd
    if path.endswith(".pkl"):
        return dd.from_pandas(pd.read_pickle(path), npartitions=partitions)
    return dd.read_csv(path, parse_dates=["date"], dtype={"symbol": str, "close": "float64"})


def write_table(result, path):
    if path.endswith(".pkl"):
        result.to_pickle(path)
    else:
        result.to_csv(path)  # shortest round-trip digits: every value reads back exactly


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--input", help="table of symbol, date, close (.csv or .pkl)")
    parser.add_argument("--output", help="where to write the result (.csv or .pkl)")
    parser.add_argument("--symbols", type=int, default=200, help="made-up table: symbols (default 200)")
    parser.add_argument("--bars", type=int, default=2500, help="made-up table: bars per symbol (default 2500)")
    parser.add_argument("--partitions", type=int, default=8, help="partitions of a table read whole (default 8)")
    parser.add_argument("--period", type=int, default=20)
    parser.add_argument("--predict", type=int, default=1)
    parser.add_argument("--scheduler", help="address of a running dask scheduler")
    parser.add_argument("--workers", type=int, default=2, help="local cluster: workers (default 2)")
    parser.add_argument("--threads", action="store_true", help="local cluster: threads, not processes")
    parser.add_argument("--library", help="path of the shared library on the workers")
    args = parser.parse_args()

    import dask.dataframe as dd
    from dask.distributed import Client, LocalCluster

    if args.input:
        table = read_table(args.input, args.partitions)
    else:
        table = dd.from_pandas(make_table(args.symbols, args.bars), npartitions=args.partitions)

    with contextlib.ExitStack() as stack:
        if args.scheduler:
            client = stack.enter_context(Client(args.scheduler))
        else:
            cluster = stack.enter_context(LocalCluster(
                n_workers=args.workers, threads_per_worker=1, processes=not args.threads,
                dashboard_address=None))
            client = stack.enter_context(Client(cluster))  # closed before the cluster
        if args.library:
            client.run(vossfilters.load, os.path.abspath(args.library))
        began = time.perf_counter()
        result = filter_table(table, args.period, args.predict).compute()
        seconds = time.perf_counter() - began
        workers = len(client.scheduler_info()["workers"])

    symbols = result.index.nunique()
    print(f"{len(result)} rows of {symbols} symbols filtered on {workers} workers in {seconds:.2f} s "
          f"(period {args.period}, predict {args.predict})")
    print(result.groupby(level=0).tail(1).head(5).to_string())
    if args.output:
        write_table(result, args.output)
        print("wrote", args.output)


if __name__ == "__main__":
    main()
