"""examples/spark_universe.py in a local Spark session (local[2], three
shuffle partitions): every value of its long result (by symbol, through
applyInPandas) and of its wide one (through mapInPandas and the many-series
engine) equals, bit for bit, the single-series call on that symbol's closes
in this process.

    python -m unittest -v test_spark_example
    (with a Python that has PySpark, pyarrow and the package, and Java:
    .ci/steps/60-spark.sh runs it in a venv of python/requirements/spark.txt
    with the Linux wheel installed; skipped elsewhere, and a failure there
    with VOSSFILTERS_REQUIRE_SPARK=1)
"""
import datetime
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import numpy as np
import pandas as pd

import vossfilters
from support import SOURCE_DIR, assert_same_floats, library

EXAMPLE = os.path.join(SOURCE_DIR, "examples", "spark_universe.py")
PERIOD, PREDICT = 14, 2


def missing_for_spark():
    """Why Spark cannot run here, or None."""
    java_home = os.environ.get("JAVA_HOME")
    if not shutil.which("java") and not (java_home and os.path.exists(os.path.join(java_home, "bin", "java"))):
        return "no Java (java on PATH or JAVA_HOME): Spark needs a JDK 17 or later"
    for module in ("pyspark", "pyarrow"):
        if importlib.util.find_spec(module) is None:
            return (f"{module} is not installed in this Python ({sys.executable}): .ci/steps/60-spark.sh runs this "
                    f"test in a venv of python/requirements/spark.txt")
    return None


def table_of_symbols():
    """40 symbols of 600 business days, rows shuffled: late listings, a NaN
    bar, a symbol with no price at all, a one-row symbol, one delisted early
    and one with days missing (no row at all), so that the wide table has
    nulls of its own."""
    rng = np.random.default_rng(31)
    dates = pd.bdate_range("2018-01-01", periods=600).date
    parts = []
    for number in range(40):
        close = 20 * np.exp(np.cumsum(rng.normal(scale=0.05, size=600)))  # positive, as prices are
        if number % 4 == 1:
            close[:rng.integers(1, 590)] = np.nan
        if number == 7:
            close[300] = np.nan
        if number == 9:
            close[:] = np.nan
        rows = pd.DataFrame({"symbol": f"S{number:02d}", "date": dates, "close": close})
        if number == 10:
            rows = rows[:250]
        if number == 11:
            rows = rows.drop(index=rng.choice(600, size=30, replace=False))
        parts.append(rows)
    parts.append(pd.DataFrame({"symbol": ["ONE"], "date": [datetime.date(2018, 6, 1)], "close": [10.0]}))
    return pd.concat(parts).sample(frac=1.0, random_state=5).reset_index(drop=True)


def example_module():
    """examples/spark_universe.py imported as a module (it runs nothing on import)."""
    spec = importlib.util.spec_from_file_location("spark_universe", EXAMPLE)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


class MadeUpTable(unittest.TestCase):
    """The table the example makes without --input, needing no Spark."""

    def test_closes_are_positive_with_late_listings(self):
        for symbols, bars, seed in [(200, 2500, 1), (30, 10000, 7)]:  # the example's default, and long walks
            table = example_module().make_table(symbols, bars, seed)
            self.assertEqual(len(table), symbols * bars)
            closes = table["close"].to_numpy()
            listed = closes[~np.isnan(closes)]
            self.assertGreater(listed.min(), 0.0, f"{symbols} x {bars}, seed {seed}")
            # A third of the symbols listed late: NaN before their first close.
            late = table[table["close"].isna()]["symbol"].unique()
            self.assertEqual(len(late), len(range(0, symbols, 3)))
            self.assertEqual(table.groupby("symbol")["close"].count().min() > 0, True)


class SparkExample(unittest.TestCase):
    def setUp(self):
        reason = missing_for_spark()
        if reason:
            if os.environ.get("VOSSFILTERS_REQUIRE_SPARK") == "1":
                self.fail(reason)
            self.skipTest(reason)

    def test_both_results_are_the_single_series_values(self):
        library()
        table = table_of_symbols()
        symbols = sorted(table["symbol"].unique())
        with tempfile.TemporaryDirectory() as folder:
            source, target = os.path.join(folder, "table.parquet"), os.path.join(folder, "result")
            table.to_parquet(source, index=False)  # dates as Parquet dates, NaN as null
            env = dict(os.environ, PYSPARK_PYTHON=sys.executable, PYSPARK_DRIVER_PYTHON=sys.executable)
            began = time.perf_counter()
            run = subprocess.run(
                [sys.executable, EXAMPLE, "--input", source, "--output", target, "--master", "local[2]",
                 "--partitions", "3", "--workers", "2", "--period", str(PERIOD), "--predict", str(PREDICT)],
                capture_output=True, text=True, timeout=300, cwd=folder, env=env)
            seconds = time.perf_counter() - began
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            self.assertIn(f"{len(table)} rows of {len(symbols)} symbols filtered by symbol in 3 partitions "
                          f"on local[2]", run.stdout)
            self.assertIn(f"wide table of 600 dates x {len(symbols)} symbols filtered in one task on 2 threads",
                          run.stdout)
            by_symbol = pd.read_parquet(os.path.join(target, "by_symbol"))
            wide = pd.read_parquet(os.path.join(target, "wide"))
        print(f"\n  the example in {seconds:.1f} s, the session's start included", file=sys.stderr)

        self.assertEqual(list(by_symbol.columns), ["symbol", "date", "close", "band_pass", "voss"])
        self.assertEqual(len(by_symbol), len(table))
        by_symbol["date"] = pd.to_datetime(by_symbol["date"])
        for symbol, rows in table.groupby("symbol"):
            with self.subTest(by_symbol=symbol):
                rows = rows.sort_values("date")
                got = by_symbol[by_symbol["symbol"] == symbol].sort_values("date")
                np.testing.assert_array_equal(got["date"].to_numpy(), pd.to_datetime(rows["date"]).to_numpy())
                np.testing.assert_array_equal(got["close"].to_numpy(), rows["close"].to_numpy())
                close = rows["close"].to_numpy()
                assert_same_floats(self, got["band_pass"].to_numpy(), vossfilters.wide_band_pass(close, PERIOD))
                assert_same_floats(self, got["voss"].to_numpy(), vossfilters.voss(close, PERIOD, PREDICT))

        # The wide table: each symbol's closes on every date of the table,
        # NaN where it has no row or a NaN close.
        closes = table.pivot(index="date", columns="symbol", values="close").sort_index()
        self.assertEqual(list(wide.columns), ["date"] + symbols)
        wide = wide.sort_values("date", ignore_index=True)
        np.testing.assert_array_equal(pd.to_datetime(wide["date"]).to_numpy(),
                                      pd.to_datetime(closes.index.to_series()).to_numpy())
        for symbol in symbols:
            with self.subTest(wide=symbol):
                assert_same_floats(self, wide[symbol].to_numpy(),
                                   vossfilters.voss(closes[symbol].to_numpy(), PERIOD, PREDICT))


if __name__ == "__main__":
    unittest.main()
