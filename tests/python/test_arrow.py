"""Arrow through the filters: pyarrow Arrays and ChunkedArrays give the same
kind back, any object exporting ``__arrow_c_stream__`` is read without
pyarrow and gives an object exporting the result the same way; the same
floats as the numpy path, bit for bit, with nulls where it gives NaN.

    python3 -m unittest -v test_arrow     (see support.py for the set-up)

Skipped where pyarrow is not installed, unless VOSSFILTERS_REQUIRE_INTEROP=1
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
    import pyarrow as pa
except ImportError:
    if os.environ.get("VOSSFILTERS_REQUIRE_INTEROP") == "1":
        raise
    pa = None


def setUpModule():
    if pa is None:
        raise unittest.SkipTest("pyarrow is not installed")
    library()


class Exported:
    """Only the Arrow C stream interface of what it holds, as a library
    other than pyarrow would offer it."""

    def __init__(self, data):
        self.data = data

    def __arrow_c_stream__(self, requested_schema=None):
        return self.data.__arrow_c_stream__(requested_schema)


WALK = random_walk(150, 8)
LATE = [None] * 9 + list(WALK[9:])
GAP = list(WALK[:70]) + [None] + list(WALK[71:])


def numpy_values(values):
    return np.array([np.nan if v is None else v for v in values], np.float64)


class Arrays(unittest.TestCase):
    CASES = [
        # (name, Arrow data, what comes back)
        ("array", lambda values: pa.array(values), pa and pa.Array),
        ("float32 array", lambda values: pa.array(values, pa.float32()), pa and pa.Array),
        ("chunks, nulls across their bounds",
         lambda values: pa.chunked_array([values[:5], values[5:40], values[40:]], pa.float64()), pa and pa.ChunkedArray),
        ("an exported stream", lambda values: Exported(pa.chunked_array([values[:20], values[20:]])),
         vossfilters.ArrowValues),
    ]

    def test_the_numpy_paths_values_with_nulls_for_nan(self):
        for series_name, values in (("leading nulls", LATE), ("a null inside", GAP), ("no null", list(WALK))):
            for name, make, kind in self.CASES:
                data = make(values)
                narrowed = numpy_values(values).astype(np.float32) if "float32" in name else numpy_values(values)
                for options in ({}, {"warm_up": "zero"}):
                    with self.subTest(name, series=series_name, **options):
                        result = vossfilters.voss(data, 20, 1, **options)
                        self.assertIsInstance(result, kind)
                        if kind is vossfilters.ArrowValues:  # read back as an Arrow library reads it
                            assert_same_floats(self, np.asarray(result), vossfilters.voss(narrowed, 20, 1, **options))
                            result = pa.chunked_array(result)
                        expected = vossfilters.voss(narrowed, 20, 1, **options)
                        self.assertEqual(result.type, pa.float64())
                        np.testing.assert_array_equal(np.asarray(result.is_null()), np.isnan(expected))
                        assert_same_floats(self, result.to_numpy(zero_copy_only=False)
                                           if isinstance(result, pa.Array) else result.to_numpy(), expected)

    def test_float32_out_and_the_band_pass(self):
        result = vossfilters.wide_band_pass(pa.array(LATE), 20, dtype=np.float32)
        self.assertEqual(result.type, pa.float32())
        assert_same_floats(self, result.to_numpy(zero_copy_only=False),
                           vossfilters.wide_band_pass(numpy_values(LATE), 20))

    def test_what_is_not_numeric_is_refused(self):
        for data in (pa.array(["a", "b"]), Exported(pa.chunked_array([pa.array([True, False])]))):
            with self.subTest(type(data).__name__), self.assertRaisesRegex(TypeError, "must hold real numbers"):
                vossfilters.voss(data, 20, 1)

    def test_streams_take_arrow_values(self):
        stream = vossfilters.WideBandPassStream(20)
        head = stream.update_many(pa.array(LATE[:50]))
        tail = stream.update_many(pa.chunked_array([LATE[50:90], LATE[90:]]))
        assert_same_floats(self, np.concatenate([head, tail]), vossfilters.wide_band_pass(numpy_values(LATE), 20))


class Tables(unittest.TestCase):
    """Tables and record batches: each numeric column a series, a table back."""

    def setUp(self):
        symbols = ["a", "b", "c"] * 40
        self.table = pa.table({
            "symbol": symbols,
            "close": pa.array(LATE[:120], pa.float64()),
            "volume": pa.array(np.arange(120, dtype=np.int64) % 17 * 100),
            "open": pa.array(WALK[:120].astype(np.float32)),
            "when": pa.array(np.arange(120).astype("datetime64[s]")),
        })
        self.numeric = ["close", "volume", "open"]

    def expected(self, column, codes=None, **options):
        values = self.table.column(column).cast(pa.float64()).to_numpy()
        if codes is None:
            return vossfilters.voss(values, 20, 1, **options)
        result = np.empty(values.size)
        for code in np.unique(codes):
            where = np.flatnonzero(codes == code)
            result[where] = vossfilters.voss(values[where], 20, 1, **options)
        return result

    def test_each_numeric_column_is_a_series_and_a_table_comes_back(self):
        codes = np.arange(120) % 3
        cases = [
            # (name, data, by, what comes back, how to read it back as a pyarrow Table)
            ("Table", self.table, None, pa.Table, lambda r: r),
            ("Table by a column", self.table, "symbol", pa.Table, lambda r: r),
            ("chunked Table", pa.concat_tables([self.table.slice(0, 50), self.table.slice(50)]), None, pa.Table,
             lambda r: r),
            ("RecordBatch", self.table.to_batches()[0], None, pa.RecordBatch, lambda r: pa.Table.from_batches([r])),
            ("RecordBatch by keys", self.table.to_batches()[0], codes, pa.RecordBatch,
             lambda r: pa.Table.from_batches([r])),
            ("an exported table", Exported(self.table), None, vossfilters.ArrowTable, pa.table),
            ("an exported table in batches, by keys", Exported(pa.Table.from_batches(
                self.table.to_batches(max_chunksize=25))), codes, vossfilters.ArrowTable, pa.table),
        ]
        for name, data, by, kind, read in cases:
            for options in ({}, {"dtype": np.float32}):
                with self.subTest(name, **options):
                    result = vossfilters.voss(data, 20, 1, **({} if by is None else {"by": by}), **options)
                    self.assertIsInstance(result, kind)
                    table = read(result)
                    self.assertEqual(table.column_names, self.numeric)
                    for column in self.numeric:
                        got = table.column(column)
                        self.assertEqual(got.type, pa.float32() if options else pa.float64())
                        expected = self.expected(column, None if by is None else codes, **options)
                        np.testing.assert_array_equal(np.asarray(got.is_null()), np.isnan(expected))
                        assert_same_floats(self, got.to_numpy().astype(np.float64), expected)

    def test_what_a_table_cannot_give_is_refused_clearly(self):
        words = pa.table({"name": ["x", "y"], "flag": [True, False]})
        cases = [
            ("no numeric column", words, {}, TypeError, "no numeric column to filter"),
            ("an exported table of no numeric column", Exported(words), {}, TypeError, "no numeric column"),
            ("by= an unknown column", self.table, {"by": "sector"}, KeyError, "not a column"),
            ("by= a string column of an exported table", Exported(self.table), {"by": "symbol"}, KeyError,
             "pass the keys as an array"),
            ("a sweep", self.table, {"period": [10, 20]}, TypeError, "one integer"),
            ("out=", self.table, {"out": np.empty((120, 3))}, TypeError, "out="),
        ]
        for name, data, options, error, message in cases:
            with self.subTest(name), self.assertRaisesRegex(error, message):
                options = dict(options)
                vossfilters.voss(data, options.pop("period", 20), 1, **options)


class WithoutPyarrow(unittest.TestCase):
    def test_an_exported_stream_is_read_without_importing_pyarrow(self):
        # polars exports its Series through the same interface and needs no
        # pyarrow for it, and reads the result back through it.
        try:
            import polars
        except ImportError:
            self.skipTest("polars is not installed")
        if not hasattr(polars.Series, "__arrow_c_stream__"):
            self.skipTest(f"polars {polars.__version__} does not export the Arrow C stream interface")
        code = ("import sys; sys.modules['pyarrow'] = None\n"
                "import numpy as np, polars as pl, vossfilters\n"
                "class Exported:\n"
                "    def __init__(self, data): self.data = data\n"
                "    def __arrow_c_stream__(self, requested_schema=None):\n"
                "        return self.data.__arrow_c_stream__(requested_schema)\n"
                "series = pl.Series([None, None] + [100.0 + (k % 9) for k in range(60)])\n"
                "result = vossfilters.voss(Exported(series), 20, 1, dtype=np.float32)\n"
                "back = pl.Series(result)\n"
                "assert back.dtype == pl.Float32 and back.null_count() == 10, back\n"
                "assert 'pyarrow' not in sys.modules or sys.modules['pyarrow'] is None\n"
                "np.save(sys.argv[1], np.stack([np.asarray(result, np.float64), back.to_numpy().astype(np.float64)]))\n")
        output = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"vossfilters-arrow-{os.getpid()}.npy")
        try:
            result = subprocess.run([sys.executable, "-c", code, output], capture_output=True, text=True, timeout=60)
            self.assertEqual(result.returncode, 0, result.stderr)
            values = np.load(output)
        finally:
            if os.path.exists(output):
                os.remove(output)
        expected = vossfilters.voss(np.array([np.nan, np.nan] + [100.0 + (k % 9) for k in range(60)]), 20, 1)
        for read in values:
            assert_same_floats(self, read, expected)


if __name__ == "__main__":
    unittest.main()
