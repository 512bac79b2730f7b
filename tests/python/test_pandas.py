"""pandas and numpy in, the same kind out: Series keep their index and name,
DataFrames their index and columns, arrays their shape, filtered along an
axis as scipy.signal.lfilter does; every dtype gives the same values.

    python3 -m unittest -v test_pandas     (see support.py for the set-up)
"""
import unittest
import warnings

import numpy as np
import pandas as pd

import vossfilters
from support import assert_same_floats, library, random_walk


def setUpModule():
    library()


def voss(data, **options):
    return vossfilters.voss(data, period=20, predict=2, **options)


class Series(unittest.TestCase):
    def test_a_series_comes_back_with_its_index_and_name(self):
        walk = random_walk(250, 1)
        indexes = {
            "dates": pd.date_range("2021-01-04", periods=250, freq="B", name="date"),
            "strings": pd.Index([f"bar{k}" for k in range(250)]),
            "descending integers": pd.Index(range(1000, 750, -1)),
            "multi": pd.MultiIndex.from_product([["A", "B"], range(125)], names=["symbol", "bar"]),
        }
        expected = voss(walk)
        for label, index in indexes.items():
            for name in ("close", None, ("AAPL", "close")):
                with self.subTest(index=label, name=name):
                    series = pd.Series(walk, index=index, name=name)
                    result = voss(series)
                    self.assertIsInstance(result, pd.Series)
                    self.assertIs(result.index, series.index)
                    self.assertEqual(result.name, name)
                    self.assertEqual(result.dtype, np.float64)
                    assert_same_floats(self, result.to_numpy(), expected)
                    # a trimmed result assigns back by index
                    frame = series.to_frame("close").assign(signal=result.iloc[100:])
                    self.assertTrue(frame["signal"].iloc[:100].isna().all())

    def test_every_real_dtype_gives_the_same_values(self):
        steps = np.random.default_rng(2).integers(-5, 6, size=300).cumsum() + 200
        expected = voss(steps.astype(np.float64))
        dtypes = ["float64", "float32", "int64", "int32", "uint16", "Int64", "Int32", "UInt16",
                  "Float64", "Float32", pd.SparseDtype("float64")]
        for dtype in dtypes:
            with self.subTest(dtype=str(dtype)):
                series = pd.Series(steps, name="close").astype(dtype)
                result = voss(series)
                self.assertEqual(result.dtype, np.float64)
                assert_same_floats(self, result.to_numpy(), expected)
                self.assertEqual(voss(series, dtype=np.float32).dtype, np.float32)

    def test_the_callers_series_is_not_changed(self):
        series = pd.Series(pd.array([None, None] + list(range(60)), dtype="Float64"), name="x")
        before = series.copy()
        vossfilters.wide_band_pass(series, period=10)
        voss(series, warm_up="zero", dtype=np.float32)
        pd.testing.assert_series_equal(series, before)


class DataFrames(unittest.TestCase):
    def test_a_frame_comes_back_column_by_column(self):
        walk = random_walk(300, 3)
        steps = np.random.default_rng(3).integers(-5, 6, size=300).cumsum() + 500
        frame = pd.DataFrame({
            "float64": walk,
            "float32": walk.astype(np.float32),
            "int64": steps,
            "Int64 with NA": pd.array([None] * 9 + list(steps[9:]), dtype="Int64"),
            "Float64": pd.array(walk, dtype="Float64"),
        }, index=pd.date_range("2020-06-01", periods=300, freq="D", name="date"))
        frame.columns.name = "field"
        before = frame.copy()
        for workers in (1, 3):
            with self.subTest(workers=workers):
                result = voss(frame, workers=workers)
                self.assertIsInstance(result, pd.DataFrame)
                self.assertIs(result.index, frame.index)
                self.assertTrue(result.columns.equals(frame.columns))
                self.assertEqual(result.columns.name, "field")
                self.assertTrue((result.dtypes == np.float64).all())
                for column in frame.columns:
                    assert_same_floats(self, result[column].to_numpy(), voss(frame[column]).to_numpy())
        pd.testing.assert_frame_equal(frame, before)

    def test_column_labels_of_any_kind(self):
        walk = random_walk(80, 4)
        frames = {
            "duplicate names": pd.DataFrame([walk, walk + 1]).T.set_axis(["a", "a"], axis=1),
            "multi-level": pd.DataFrame({("AAPL", "close"): walk, ("MSFT", "close"): walk * 2}),
            "integers": pd.DataFrame({0: walk, 1: walk - 3}),
            "a view of a wider frame": pd.DataFrame({"x": walk, "y": walk, "z": walk})[["z", "x"]],
        }
        for label, frame in frames.items():
            with self.subTest(label):
                result = voss(frame)
                self.assertTrue(result.columns.equals(frame.columns))
                for position in range(frame.shape[1]):
                    assert_same_floats(self, result.iloc[:, position].to_numpy(),
                                       voss(frame.iloc[:, position].to_numpy()))

    def test_empty_frames_and_series(self):
        cases = {
            "no rows": pd.DataFrame({"a": pd.Series([], dtype=float)}),
            "no columns": pd.DataFrame(index=pd.RangeIndex(5)),
            "empty series": pd.Series([], dtype="float64", name="e"),
        }
        for label, data in cases.items():
            with self.subTest(label):
                result = voss(data)
                self.assertIs(type(result), type(data))
                self.assertEqual(result.shape, data.shape)


class OutFrames(unittest.TestCase):
    """out= a DataFrame or Series: the values written into its own columns."""

    def setUp(self):
        walk = random_walk(200, 5)
        self.frame = pd.DataFrame({"a": walk, "b": walk[::-1].copy(), "c": walk * 2},
                                  index=pd.date_range("2022-01-03", periods=200, freq="B", name="date"))

    def test_a_frame_or_series_of_floats_is_written_in_place(self):
        frame = self.frame
        cases = {
            # (data, period, out, what the call without out gives)
            "float64 frame": (frame, 20, frame * 0.0, voss(frame)),
            "float32 frame": (frame, 20, frame.astype(np.float32), voss(frame, dtype=np.float32)),
            "the input itself": (frame.copy(), 20, None, voss(frame)),
            "a sweep": (frame, [10, 20], pd.DataFrame(np.zeros((200, 6)), index=frame.index),
                        vossfilters.voss(frame, [10, 20], 2)),
            "a Series": (frame["a"], 20, frame["a"] * 0.0, voss(frame["a"])),
            "a Series of a float32 frame's column": (frame["b"], 20, frame.astype(np.float32)["b"],
                                                   voss(frame["b"], dtype=np.float32)),
            "numpy data": (frame.to_numpy(), 20, frame * 0.0, voss(frame.to_numpy(), axis=0)),
        }
        for label, (data, period, out, expected) in cases.items():
            with self.subTest(label):
                out = data if out is None else out
                kept = (out.index, out.columns if out.ndim == 2 else out.name)
                got = vossfilters.voss(data, period, 2, out=out, **({"axis": 0} if label == "numpy data" else {}))
                self.assertIs(got, out)
                pd.testing.assert_index_equal(out.index, kept[0])
                if out.ndim == 2:
                    pd.testing.assert_index_equal(out.columns, kept[1])
                else:
                    self.assertEqual(out.name, kept[1])
                self.assertEqual(set(out.dtypes) if out.ndim == 2 else {out.dtype}, {np.asarray(expected).dtype})
                assert_same_floats(self, np.asarray(out.to_numpy(), np.float64),
                                   np.asarray(np.asarray(expected), np.float64))

    def test_refused_out_frames_say_what_to_pass(self):
        frame = self.frame
        read_only = frame.to_numpy().copy()
        read_only.flags.writeable = False  # as pandas 3 gives .to_numpy() and .values
        cases = [
            ("int64 columns", frame.astype(np.int64), TypeError, "all float64 or all float32"),
            ("mixed float columns", frame.astype({"a": np.float32}), TypeError, "all float64 or all float32"),
            ("a nullable Float64 column", frame.astype({"a": "Float64"}), TypeError, "numpy dtypes"),
            ("another index", frame.reset_index(drop=True), ValueError, "the data's index"),
            ("another shape", frame[["a", "b"]].copy(), ValueError, r"result's shape \(200, 3\)"),
            ("a read-only array", read_only, ValueError, "pass the DataFrame or Series itself"),
            ("dtype disagrees", frame * 0.0, ValueError, "disagree"),
        ]
        for label, out, error, words in cases:
            with self.subTest(label):
                before = out.copy()
                with self.assertRaisesRegex(error, words):
                    voss(frame, out=out, **({"dtype": np.float32} if label == "dtype disagrees" else {}))
                (pd.testing.assert_frame_equal if isinstance(out, pd.DataFrame) else np.testing.assert_array_equal)(
                    out, before)  # nothing written


class TurnedData(unittest.TestCase):
    """Data that plainly runs the other way warns, naming axis=."""

    def test_dates_as_columns_or_a_time_index_not_increasing_warn(self):
        walk = np.stack([random_walk(120, seed) for seed in range(16)])
        dates = pd.date_range("2021-03-01", periods=120, freq="D")
        wide = pd.DataFrame(walk, index=[f"s{k}" for k in range(16)], columns=dates)  # symbols x dates
        long = pd.DataFrame(walk.T, index=dates, columns=wide.index)
        shuffled = long.iloc[np.random.default_rng(1).permutation(120)]
        repeated = pd.DataFrame({"a": walk[0]}, index=dates[np.arange(120) // 2])  # non-decreasing
        by_symbol = pd.DataFrame({"symbol": np.repeat(["x", "y", "z"], 120), "close": walk[:3].ravel()},
                                 index=dates.append(dates).append(dates))
        cases = [
            # (call, words of the warning, or None)
            (lambda: voss(wide), "pass axis=1"),
            (lambda: voss(wide.iloc[:4]), "pass axis=1"),  # and no second warning, of all warm-up
            (lambda: voss(pd.DataFrame(walk, columns=dates.date)), "pass axis=1"),  # dates as objects
            (lambda: voss(wide, axis=0), None),
            (lambda: voss(wide, axis=1), None),
            (lambda: voss(long), None),
            (lambda: voss(repeated), None),
            (lambda: voss(long.iloc[::-1]), "index of dates is decreasing"),
            (lambda: voss(long["s0"].iloc[::-1]), "index of dates is decreasing"),
            (lambda: voss(shuffled), "not in increasing order"),
            (lambda: voss(shuffled, axis=0), None),
            (lambda: voss(long.to_period("D").iloc[::-1]), "sort_index"),
            # A long table by symbol: each symbol's own dates must increase.
            (lambda: voss(by_symbol["close"], by=by_symbol["symbol"]), None),
            (lambda: voss(by_symbol["close"].iloc[::-1], by=by_symbol["symbol"].iloc[::-1]), "goes back within a group"),
            (lambda: voss(by_symbol["close"].sort_index(kind="stable"), by=by_symbol["symbol"].sort_index(kind="stable")),
             None),
        ]
        for index, (call, words) in enumerate(cases):
            with self.subTest(index=index), warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter("always")
                call()
                self.assertEqual(len(caught), 0 if words is None else 1, [str(w.message) for w in caught])
                if words:
                    self.assertIs(caught[0].category, UserWarning)
                    self.assertIn("axis=", str(caught[0].message))
                    self.assertEqual(caught[0].filename, __file__)  # points at the caller

    def test_axis_1_filters_each_row_of_a_frame(self):
        walk = np.stack([random_walk(90, seed) for seed in range(5)])
        wide = pd.DataFrame(walk, index=list("ABCDE"), columns=pd.date_range("2021-03-01", periods=90))
        for axis in (1, "columns"):
            for period in (20, [10, 20]):
                with self.subTest(axis=axis, period=period):
                    got = vossfilters.voss(wide, period, 2, axis=axis)
                    expected = vossfilters.voss(walk, period, 2, axis=1)  # (sweep,) + (rows, dates)
                    pd.testing.assert_index_equal(got.index, wide.index)
                    if isinstance(period, list):
                        self.assertEqual(got.columns.names, ["period", None])
                        expected = np.concatenate(list(expected), axis=1)
                    else:
                        pd.testing.assert_index_equal(got.columns, wide.columns)
                    assert_same_floats(self, got.to_numpy(), expected)
                    out = np.full(got.shape, -1.0)
                    vossfilters.voss(wide, period, 2, axis=axis, out=out)
                    assert_same_floats(self, out, expected)


class Arrays(unittest.TestCase):
    def test_an_array_is_filtered_along_its_axis_like_lfilter(self):
        walk = np.stack([random_walk(120, seed) for seed in range(12)]).reshape(3, 4, 120)
        lanes = walk.reshape(12, 120)
        expected = np.stack([voss(lane) for lane in lanes]).reshape(3, 4, 120)
        layouts = {
            # (array, axis, how to bring its result back to (3, 4, 120))
            "last axis by default": (walk, None, lambda r: r),
            "axis -1": (walk, -1, lambda r: r),
            "axis 0": (np.moveaxis(walk, 2, 0), 0, lambda r: np.moveaxis(r, 0, 2)),
            "axis 1 of a Fortran array": (np.asfortranarray(np.moveaxis(walk, 2, 1)), 1,
                                          lambda r: np.moveaxis(r, 1, 2)),
            "2-D rows": (lanes, 1, lambda r: r.reshape(3, 4, 120)),
            "2-D columns": (lanes.T, 0, lambda r: r.T.reshape(3, 4, 120)),
        }
        for label, (array, axis, back) in layouts.items():
            with self.subTest(label):
                before = array.copy()
                result = voss(array) if axis is None else voss(array, axis=axis)
                self.assertEqual(result.shape, array.shape)
                assert_same_floats(self, back(result), expected)
                np.testing.assert_array_equal(array, before)

    def test_empty_arrays_keep_their_shape(self):
        for shape, axis in [((0,), -1), ((0, 5), 0), ((5, 0), 0), ((5, 0), 1), ((2, 0, 3), 2)]:
            with self.subTest(shape=shape, axis=axis):
                result = voss(np.empty(shape), axis=axis)
                self.assertEqual((result.shape, result.dtype), (shape, np.float64))


if __name__ == "__main__":
    unittest.main()
