"""examples/filter_symbols_dask.py on a small local dask.distributed cluster
of two worker processes: every value it gives equals, bit for bit, the same
filters run on each symbol in this one process.

    python3 -m unittest -v test_cluster_example     (see support.py for the set-up)
"""
import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np
import pandas as pd

import vossfilters
from support import SOURCE_DIR, assert_same_floats, library

EXAMPLE = os.path.join(SOURCE_DIR, "examples", "filter_symbols_dask.py")


def table_of_symbols():
    """60 symbols of 800 business days: late listings, a missing bar, a
    symbol with no price at all, a one-row symbol; rows shuffled."""
    rng = np.random.default_rng(12)
    dates = pd.bdate_range("2015-01-01", periods=800)
    parts = []
    for number in range(60):
        close = 20 + np.cumsum(rng.normal(size=800))
        if number % 4 == 1:
            close[:rng.integers(1, 790)] = np.nan
        if number == 7:
            close[400] = np.nan
        if number == 9:
            close[:] = np.nan
        parts.append(pd.DataFrame({"symbol": f"S{number:02d}", "date": dates, "close": close}))
    parts.append(pd.DataFrame({"symbol": ["ONE"], "date": dates[:1], "close": [10.0]}))
    return pd.concat(parts).sample(frac=1.0, random_state=3).reset_index(drop=True)


class ClusterExample(unittest.TestCase):
    def test_the_cluster_gives_the_single_process_values(self):
        library()
        table = table_of_symbols()
        with tempfile.TemporaryDirectory() as folder:
            source, target = os.path.join(folder, "table.pkl"), os.path.join(folder, "result.pkl")
            table.to_pickle(source)
            run = subprocess.run(
                [sys.executable, EXAMPLE, "--input", source, "--output", target, "--partitions", "5",
                 "--workers", "2", "--period", "14", "--predict", "2"],
                capture_output=True, text=True, timeout=180, cwd=folder)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            self.assertIn("48001 rows of 61 symbols filtered on 2 workers", run.stdout)
            result = pd.read_pickle(target)

        self.assertEqual(list(result.columns), ["date", "close", "band_pass", "voss"])
        self.assertEqual(result.index.name, "symbol")
        self.assertEqual(len(result), len(table))
        for symbol, rows in table.groupby("symbol"):
            with self.subTest(symbol=symbol):
                rows = rows.sort_values("date")
                got = result.loc[[symbol]]
                np.testing.assert_array_equal(got["date"].to_numpy(), rows["date"].to_numpy())
                np.testing.assert_array_equal(got["close"].to_numpy(), rows["close"].to_numpy())
                close = rows["close"].to_numpy()
                assert_same_floats(self, got["band_pass"].to_numpy(), vossfilters.wide_band_pass(close, 14))
                assert_same_floats(self, got["voss"].to_numpy(), vossfilters.voss(close, 14, 2))


if __name__ == "__main__":
    unittest.main()
