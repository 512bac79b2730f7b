"""polars Series, DataFrames and expressions through the filters: the same
floats as the numpy path, bit for bit, with nulls where it gives NaN; per
group with ``over``; and the package without polars.

    python3 -m unittest -v test_polars     (see support.py for the set-up)

Skipped where polars is not installed, unless VOSSFILTERS_REQUIRE_INTEROP=1
(the wheels' venvs that have it) makes that a failure.
"""
import os
import subprocess
import sys
import unittest

import numpy as np

import vossfilters
from support import assert_same_floats, library, random_walk

try:
    import polars as pl
    import vossfilters.polars as vfp
except ImportError:
    if os.environ.get("VOSSFILTERS_REQUIRE_INTEROP") == "1":
        raise
    pl = None


def setUpModule():
    if pl is None:
        raise unittest.SkipTest("polars is not installed")
    library()


def assert_same_as_numpy(test, result, expected, dtype=None):
    """A polars Series holding `expected` (the numpy path's result): null
    exactly where it is NaN, the other values bit for bit."""
    test.assertEqual(result.dtype, dtype or pl.Float64)
    np.testing.assert_array_equal(result.is_null().to_numpy(), np.isnan(expected))
    test.assertEqual(result.is_nan().sum() or 0, 0)
    assert_same_floats(test, result.to_numpy(), expected)


# A walk that starts late, and has a null inside: the later outputs are null.
WALK = random_walk(120, 5)
LATE = [None] * 7 + list(WALK[7:])
GAP = list(WALK[:60]) + [None] + list(WALK[61:])


class Series(unittest.TestCase):
    CASES = [
        # (name, values, polars dtype, options)
        ("floats", list(WALK), pl and pl.Float64, {}),
        ("leading nulls", LATE, pl and pl.Float64, {}),
        ("leading nulls, zero warm-up", LATE, pl and pl.Float64, {"warm_up": "zero"}),
        ("a null inside", GAP, pl and pl.Float64, {}),
        ("float32 with nulls, float32 out", LATE, pl and pl.Float32, {"dtype": np.float32}),
        ("integers with nulls", [None, None] + list(range(3, 60)), pl and pl.Int64, {}),
    ]

    def test_the_numpy_paths_values_with_nulls_for_nan(self):
        for name, values, kind, options in self.CASES:
            series = pl.Series("close", values, dtype=kind)
            plain = series.cast(pl.Float64).to_numpy()
            for label, call in [("voss", lambda data: vossfilters.voss(data, 20, 1, **options)),
                                ("wide_band_pass", lambda data: vossfilters.wide_band_pass(data, 20, **options))]:
                with self.subTest(name, function=label):
                    result = call(series)
                    self.assertIsInstance(result, pl.Series)
                    self.assertEqual(result.name, "close")
                    expected = call(plain)
                    assert_same_as_numpy(self, result, expected, pl.Float32 if "dtype" in options else None)

    def test_a_series_that_is_not_numeric_is_refused(self):
        for series in (pl.Series("s", ["a", "b"]), pl.Series("b", [True, False])):
            with self.subTest(series.dtype), self.assertRaisesRegex(TypeError, "must hold real numbers"):
                vossfilters.voss(series, 20, 1)

    def test_streams_take_a_polars_series(self):
        stream = vossfilters.VossStream(20, 1)
        series = pl.Series("close", LATE)
        head = stream.update_many(series[:30])
        tail = stream.update_many(series[30:])
        assert_same_floats(self, np.concatenate([head, tail]), vossfilters.voss(series.to_numpy(), 20, 1))


class Frames(unittest.TestCase):
    def test_each_numeric_column_as_its_own_series(self):
        frame = pl.DataFrame({"symbol": ["x"] * 120, "close": LATE, "volume": list(range(120)),
                              "open": pl.Series(GAP, dtype=pl.Float32)})
        for workers in (1, 3):
            with self.subTest(workers=workers):
                result = vossfilters.voss(frame, 20, 1, workers=workers)
                self.assertIsInstance(result, pl.DataFrame)
                self.assertEqual(result.columns, ["close", "volume", "open"])
                for name in result.columns:
                    expected = vossfilters.voss(frame[name].cast(pl.Float64).to_numpy(), 20, 1)
                    assert_same_as_numpy(self, result[name], expected)

    def test_group_keys_filter_each_group_as_its_own_series(self):
        # The split the functions' by= takes for polars input: a key column
        # by name (left out of the result), or key values, one per row.
        first, second = random_walk(50, 3), random_walk(50, 4)
        frame = pl.DataFrame({"symbol": ["a", "b"] * 50, "close": np.ravel(np.column_stack([first, second]))})
        for name, data, by in [("a key column", frame, "symbol"), ("a Series with keys", frame["close"], frame["symbol"]),
                               ("two key columns", frame, ["symbol", "symbol"])]:
            with self.subTest(name):
                result = vossfilters.voss(data, 20, 1, by=by)
                column = result["close"] if isinstance(result, pl.DataFrame) else result
                for symbol, values in (("a", first), ("b", second)):
                    rows = frame["symbol"] == symbol
                    assert_same_as_numpy(self, column.filter(rows), vossfilters.voss(values, 20, 1))
                if isinstance(result, pl.DataFrame):
                    self.assertEqual(result.columns, ["close"])

    def test_a_frame_without_numeric_columns_is_refused(self):
        with self.assertRaisesRegex(TypeError, "no numeric column"):
            vossfilters.wide_band_pass(pl.DataFrame({"symbol": ["a", "b"]}), 20)


class Expressions(unittest.TestCase):
    # Two symbols, interleaved, one starting late: each group is its own series.
    @classmethod
    def setUpClass(cls):
        first, second = random_walk(90, 1), random_walk(90, 2)
        second[:4] = np.nan
        cls.first, cls.second = first, second
        cls.frame = pl.DataFrame({
            "symbol": ["a", "b"] * 90,
            "close": pl.Series(np.ravel(np.column_stack([first, second])), nan_to_null=True),
        })

    def test_select_and_with_columns_give_the_whole_column(self):
        column = self.frame["close"].to_numpy()
        expected = vossfilters.voss(column, 20, 1)
        contexts = [
            ("select", lambda frame: frame.select(vfp.voss(pl.col("close"), 20, 1))["close"]),
            ("with_columns", lambda frame: frame.with_columns(vfp.voss("close", 20, 1).alias("v"))["v"]),
            ("lazy", lambda frame: frame.lazy().select(vfp.voss(pl.col("close"), 20, 1)).collect()["close"]),
        ]
        for name, run in contexts:
            with self.subTest(name):
                assert_same_as_numpy(self, run(self.frame), expected)

    def test_over_filters_each_group_as_its_own_series(self):
        for name, make, reference in [
            ("voss", lambda: vfp.voss(pl.col("close"), 20, 1),
             lambda values: vossfilters.voss(values, 20, 1)),
            ("wide_band_pass, float32", lambda: vfp.wide_band_pass(pl.col("close"), 14, dtype=np.float32),
             lambda values: vossfilters.wide_band_pass(values, 14, dtype=np.float32)),
        ]:
            with self.subTest(name):
                result = self.frame.with_columns(make().over("symbol").alias("out"))
                for symbol, values in (("a", self.first), ("b", self.second)):
                    group = result.filter(pl.col("symbol") == symbol)["out"]
                    assert_same_as_numpy(self, group, reference(values),
                                         pl.Float32 if "float32" in name else None)

    def test_arguments_are_checked_when_the_expression_is_made(self):
        with self.assertRaisesRegex(ValueError, "period must be 2 or more"):
            vfp.voss(pl.col("close"), 1, 1)
        with self.assertRaisesRegex(ValueError, "warm_up"):
            vfp.wide_band_pass(pl.col("close"), 20, warm_up="none")
        # A sweep is for numpy and pandas: refused here, not when collected.
        for make in (lambda: vfp.voss("close", [10, 20], 1), lambda: vfp.voss("close", 20, range(3)),
                     lambda: vfp.wide_band_pass(pl.col("close"), np.array([10, 20]))):
            with self.assertRaisesRegex(TypeError, "must be one integer for polars"):
                make()
        with self.assertRaisesRegex(TypeError, "^period must be an integer, got float$"):
            vfp.voss("close", 20.5, 1)


class WithoutThePlugin(unittest.TestCase):
    def test_the_expressions_map_through_python_and_by_asks_for_the_plugin(self):
        # Without vossfilters-polars (or with a polars older than it takes)
        # the expressions run the package's functions per column and group.
        code = ("import sys; sys.modules['vossfilters_polars'] = None\n"
                "import numpy as np, polars as pl, vossfilters, vossfilters.polars as vfp\n"
                "print(vfp.plugin_path())\n"
                "frame = pl.DataFrame({'s': ['a', 'b'] * 30, 'c': np.arange(60.0) % 7})\n"
                "got = frame.select(vfp.voss('c', 5, 1).over('s'))['c']\n"
                "want = frame.with_row_index('i').group_by('s', maintain_order=True).map_groups(\n"
                "    lambda g: g.with_columns(vossfilters.voss(g['c'], 5, 1))).sort('i')['c']\n"
                "print(got.equals(want, check_names=False), got.dtype)\n"
                "try:\n    vfp.voss('c', 5, 1, by='s')\nexcept ImportError as error:\n    print(error)\n")
        env = dict(os.environ)
        result = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=120, env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        path, same, message = result.stdout.splitlines()
        self.assertEqual((path, same), ("None", "True Float64"))
        self.assertRegex(message, r"^by= runs on the polars plugin: the polars plugin is not installed \(pip install "
                                  r"\./rust/vossfilters-polars")


class WithoutPolars(unittest.TestCase):
    def test_the_package_works_and_the_helpers_say_what_is_missing(self):
        code = ("import sys; sys.modules['polars'] = None\n"
                "import numpy as np, vossfilters\n"
                "print(vossfilters.voss(np.arange(10.0), 4, 1)[-1])\n"
                "try:\n    import vossfilters.polars\nexcept ImportError as error:\n    print(error)\n")
        result = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        value, message = result.stdout.splitlines()
        self.assertEqual(float(value), float(vossfilters.voss(np.arange(10.0), 4, 1)[-1]))
        self.assertEqual(message, "vossfilters.polars needs polars, which is not installed: "
                                  "pip install polars (or vossfilters[polars])")


if __name__ == "__main__":
    unittest.main()
