#!/usr/bin/env python3
"""Both filters over a universe of symbols in a Spark session: a long table
(symbol, date, close) by symbol with groupBy().applyInPandas, and a wide
table (date and one column per symbol) through the many-series path with
mapInPandas.

    python3 examples/spark_universe.py [--input FILE] [--output FOLDER]
        [--symbols N] [--bars N] [--period N] [--predict N]
        [--master URL] [--partitions N] [--workers N]

Without --input the table is made up: --symbols random walks of --bars
business days (in the logarithm, so every close is positive), some listed late (NaN closes before their first day of
trading), in shuffled row order. FILE is Parquet (a file or a folder of
them) or CSV with a header, with the columns symbol, date, close.

- By symbol: the table is shuffled into --partitions partitions by symbol
  (spark.sql.shuffle.partitions); each task calls the function once per
  symbol of its partition, on all of that symbol's rows, sorted by date
  inside the function. Result: symbol, date, close, band_pass, voss.
- Wide: the same closes pivoted into one row per date and one column per
  symbol (null where a symbol has no row that day), the whole table in one
  task, filtered in one call per filter by the many-series engine on
  --workers threads. Result: date and, per symbol, its Voss predictor.

With --output the results are written as Parquet to FOLDER/by_symbol and
FOLDER/wide. --master defaults to local[2]; in local mode Spark's Python
workers run this same Python (PYSPARK_PYTHON, unless it is set), which must
have vossfilters; on a cluster, install the wheel into the executors'
Python.
"""
import argparse
import functools
import os
import sys
import time

import numpy as np
import pandas as pd

HERE = os.path.dirname(os.path.abspath(__file__))
try:  # the installed package, where there is one
    import vossfilters
except ImportError:  # else the one of this source checkout, in ../python (for local workers too)
    SOURCE_PACKAGE = os.path.join(HERE, os.pardir, "python")
    sys.path.insert(0, SOURCE_PACKAGE)
    os.environ["PYTHONPATH"] = os.pathsep.join(filter(None, [SOURCE_PACKAGE, os.environ.get("PYTHONPATH")]))
    import vossfilters

BY_SYMBOL_SCHEMA = "symbol string, date date, close double, band_pass double, voss double"


def make_table(symbols, bars, seed=1):
    """A long table of random-walk closes; a third of the symbols are listed
    late, and the rows come in no particular order. The walk is in the
    closes' logarithm (moves of about 1.6 % a day from 50), so, as prices
    do, it never reaches zero."""
    rng = np.random.default_rng(seed)
    dates = pd.bdate_range("2000-01-03", periods=bars)
    closes = 50 * np.exp(np.cumsum(rng.normal(scale=0.016, size=(symbols, bars)), axis=1))
    for row in range(0, symbols, 3):
        closes[row, :rng.integers(1, bars)] = np.nan
    table = pd.DataFrame({
        "symbol": np.repeat([f"SYM{k:04d}" for k in range(symbols)], bars),
        "date": np.tile(dates.date, symbols),
        "close": closes.ravel(),
    })
    return table.sample(frac=1.0, random_state=seed).reset_index(drop=True)


def filter_symbol(rows, period, predict):
    """All rows of one symbol, in date order, with both filters of its closes
    (a pandas DataFrame in, one out: the function applyInPandas calls)."""
    rows = rows.sort_values("date", kind="stable")
    close = rows["close"]
    return rows.assign(band_pass=vossfilters.wide_band_pass(close, period=period),
                       voss=vossfilters.voss(close, period=period, predict=predict))


def filter_wide(batches, period, predict, workers):
    """The Voss predictor of every column but the date, each column its own
    series (the function mapInPandas calls on the one partition: its rows
    come in batches, in no particular order)."""
    frames = list(batches)
    if not frames:
        return
    wide = pd.concat(frames, ignore_index=True).sort_values("date", kind="stable", ignore_index=True)
    closes = wide.drop(columns="date")
    yield pd.concat([wide[["date"]], vossfilters.voss(closes, period, predict, workers=workers)], axis=1)


def by_symbol(table, period, predict):
    """The lazy result of the long table, filtered symbol by symbol."""
    return table.groupBy("symbol").applyInPandas(
        functools.partial(filter_symbol, period=period, predict=predict), schema=BY_SYMBOL_SCHEMA)


def wide_table(table, symbols):
    """One row per date, one column of closes per symbol."""
    from pyspark.sql import functions as F
    return table.groupBy("date").pivot("symbol", symbols).agg(F.first("close"))


def wide_filtered(wide, period, predict, workers):
    """The lazy result of the wide table: all of it in one task."""
    return wide.repartition(1).mapInPandas(
        functools.partial(filter_wide, period=period, predict=predict, workers=workers), schema=wide.schema)


def start_session(master, partitions):
    from pyspark.sql import SparkSession
    builder = SparkSession.builder.master(master).appName("vossfilters universe")
    if master.startswith("local"):
        # The Python workers run this Python; everything stays on the loopback.
        os.environ.setdefault("PYSPARK_PYTHON", sys.executable)
        os.environ.setdefault("SPARK_LOCAL_IP", "127.0.0.1")
        builder = builder.config("spark.driver.host", "127.0.0.1").config("spark.driver.bindAddress", "127.0.0.1")
    spark = (builder
             .config("spark.sql.shuffle.partitions", str(partitions))
             .config("spark.default.parallelism", str(partitions))
             .config("spark.sql.session.timeZone", "UTC")
             .config("spark.sql.execution.arrow.pyspark.enabled", "true")
             .config("spark.ui.enabled", "false")
             .config("spark.ui.showConsoleProgress", "false")
             .getOrCreate())
    spark.sparkContext.setLogLevel("ERROR")
    return spark


def read_table(spark, path):
    from pyspark.sql import functions as F
    if path.endswith(".csv"):
        table = spark.read.csv(path, header=True, schema="symbol string, date date, close double")
    else:
        table = spark.read.parquet(path)
    return table.select("symbol", F.to_date("date").alias("date"), F.col("close").cast("double"))


def timed(frame):
    """Runs a persisted frame's plan once: its row count and the seconds."""
    began = time.perf_counter()
    rows = frame.count()
    return rows, time.perf_counter() - began


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--input", help="table of symbol, date, close (.parquet or .csv)")
    parser.add_argument("--output", help="folder for the results (Parquet)")
    parser.add_argument("--symbols", type=int, default=200, help="made-up table: symbols (default 200)")
    parser.add_argument("--bars", type=int, default=2500, help="made-up table: bars per symbol (default 2500)")
    parser.add_argument("--period", type=int, default=20)
    parser.add_argument("--predict", type=int, default=1)
    parser.add_argument("--master", default="local[2]", help="Spark master (default local[2])")
    parser.add_argument("--partitions", type=int, default=4, help="shuffle partitions (default 4)")
    parser.add_argument("--workers", type=int, default=2, help="threads of the wide table's task (default 2)")
    args = parser.parse_args()

    spark = start_session(args.master, args.partitions)
    try:
        if args.input:
            table = read_table(spark, args.input)
        else:
            table = spark.createDataFrame(make_table(args.symbols, args.bars), schema="symbol string, date date, close double")
        symbols = sorted(row.symbol for row in table.select("symbol").distinct().collect())

        long_result = by_symbol(table, args.period, args.predict).persist()
        rows, seconds = timed(long_result)
        print(f"{rows} rows of {len(symbols)} symbols filtered by symbol in {args.partitions} partitions "
              f"on {args.master} in {seconds:.2f} s (period {args.period}, predict {args.predict})")
        latest = long_result.orderBy(long_result.date.desc(), "symbol").limit(5).toPandas()
        print(latest.to_string(index=False))

        wide = wide_table(table, symbols)
        wide_result = wide_filtered(wide, args.period, args.predict, args.workers).persist()
        dates, seconds = timed(wide_result)
        print(f"wide table of {dates} dates x {len(symbols)} symbols filtered in one task on "
              f"{args.workers} threads in {seconds:.2f} s")

        if args.output:
            long_result.write.mode("overwrite").parquet(os.path.join(args.output, "by_symbol"))
            wide_result.write.mode("overwrite").parquet(os.path.join(args.output, "wide"))
            print("wrote", os.path.join(args.output, "by_symbol"), "and", os.path.join(args.output, "wide"))
    finally:
        spark.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
