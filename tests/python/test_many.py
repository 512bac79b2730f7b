"""Many series at once: 2-D arrays and DataFrames through the stream
library's engine, sweeps of period and predict, long tables with by=. Every
series gives exactly the values of its own one-dimensional call, and the
committed reference vectors come out of the engine bit for bit.

    python3 -m unittest -v test_many     (see support.py for the set-up)
"""
import os
import shutil
import tempfile
import unittest
import warnings

import numpy as np
import pandas as pd

import vossfilters
from vossfilters._calls import CALL_DTYPE
from support import LIBRARY, SOURCE_DIR, assert_same_floats, library, random_walk

AxisError = getattr(np, "exceptions", np).AxisError


def setUpModule():
    library()


def reference_cases():
    """(function, input float32, period, predict, expected float32) of each
    case of tests/data/reference_vectors.txt."""
    series, cases = {}, []
    with open(os.path.join(SOURCE_DIR, "tests", "data", "reference_vectors.txt")) as file:
        lines = [line.split() for line in file if line.strip() and not line.startswith("#")]

    def floats(words):
        return np.array([0x7FC00000 if w == "nan" else int(w, 16) for w in words], np.uint32).view(np.float32)

    position = 0
    while position < len(lines):
        head = lines[position]
        count = int(head[2] if head[0] == "series" else head[5])
        words, position = [], position + 1
        while len(words) < count:
            words += lines[position]
            position += 1
        if head[0] == "series":
            series[head[1]] = floats(words)
        else:
            predict = 0 if head[4] == "-" else int(head[4])
            cases.append((head[1], series[head[2]][:count], int(head[3]), predict, floats(words)))
    return cases


def by_rows(call, data, **options):
    """`call` series by series along the last axis: what the many-series path must give."""
    return np.stack([call(row, **options) for row in data])


FILTERS = {
    "band-pass 14": (lambda data, **o: vossfilters.wide_band_pass(data, 14, **o), 5),
    "voss 20, 3": (lambda data, **o: vossfilters.voss(data, 20, 3, **o), 14),
}


class ReferenceVectors(unittest.TestCase):
    def test_every_case_in_one_batch_of_calls(self):
        """The raw edges too (period 0 and negative, predict -1 and -2, short
        counts): all cases in one call of the engine."""
        cases = reference_cases()
        self.assertGreater(len(cases), 40)
        buffers = [np.array(values, np.float32) for _, values, _, _, _ in cases]
        outputs = [np.full_like(buffer, -1.0) for buffer in buffers]
        calls = np.zeros(len(cases), CALL_DTYPE)
        for k, (function, _, period, predict, _) in enumerate(cases):
            calls[k] = (buffers[k].ctypes.data, outputs[k].ctypes.data, 1 if function == "WideBandPassFilter" else 2,
                        period, predict, buffers[k].size, -1, 0)
        vossfilters.library()._engine().run_calls(calls)
        np.testing.assert_array_equal(calls["status"], 0)
        for k, (function, _, period, predict, expected) in enumerate(cases):
            with self.subTest(function=function, period=period, predict=predict, count=expected.size):
                np.testing.assert_array_equal(outputs[k].view(np.uint32), expected.view(np.uint32))

    def test_the_package_functions_on_many_series_and_sweeps(self):
        """Every case a package function can take, each series several times
        over in a 2-D array of either memory order and a DataFrame, and the
        cases of one predict as one sweep of their periods."""
        sweeps = {}
        for function, values, period, predict, expected in reference_cases():
            if period < 2 or predict < 0 or np.isnan(values[0]) or predict > 1000:
                continue
            call = (lambda d, **o: vossfilters.wide_band_pass(d, period, **o)) if function == "WideBandPassFilter" \
                else (lambda d, **o: vossfilters.voss(d, period, predict, **o))
            lanes = np.stack([values] * 3)
            with self.subTest(function=function, period=period, predict=predict, count=values.size):
                for data, axis in ((lanes, 1), (lanes.astype(np.float64), -1), (np.asfortranarray(lanes.T), 0)):
                    got = call(data, axis=axis, warm_up="zero", dtype=np.float32)
                    for row in (got if axis != 0 else got.T):
                        assert_same_floats(self, row, expected)
                frame = call(pd.DataFrame(lanes.T), warm_up="zero")
                for column in frame:
                    assert_same_floats(self, frame[column].to_numpy(), expected)
            if values.size == 300:
                sweeps.setdefault((function, predict, values.tobytes()), []).append((period, expected))
        for (function, predict, raw), runs in sweeps.items():
            values = np.frombuffer(raw, np.float32)
            periods = [period for period, _ in runs]
            with self.subTest(sweep=function, periods=periods, predict=predict):
                if function == "WideBandPassFilter":
                    got = vossfilters.wide_band_pass(values, periods, warm_up="zero")
                else:
                    got = vossfilters.voss(values, periods, predict, warm_up="zero")
                self.assertEqual(got.shape, (len(periods), 300))
                for row, (_, expected) in zip(got, runs):
                    assert_same_floats(self, row, expected)


class ManySeries(unittest.TestCase):
    def setUp(self):
        # 40 series of 500 bars: late listings, one never listed, one gap.
        self.lanes = np.stack([random_walk(500, seed) for seed in range(40)])
        for row in range(0, 40, 3):
            self.lanes[row, :row * 11] = np.nan
        self.lanes[7] = np.nan
        self.lanes[8, 250] = np.nan

    def test_every_layout_and_option_gives_each_series_its_own_values(self):
        lanes32 = self.lanes.astype(np.float32)
        read_only = np.ascontiguousarray(lanes32.T)
        read_only.flags.writeable = False
        forms = {
            "float64 rows": (self.lanes, {}),
            "float32 rows": (lanes32, {}),
            "float32 bars x series": (np.ascontiguousarray(lanes32.T), {"axis": 0}),
            "float64 bars x series": (np.ascontiguousarray(self.lanes.T), {"axis": 0}),
            "read-only float32 bars x series": (read_only, {"axis": 0}),
            "float32 strided view": (np.repeat(lanes32, 2, axis=1)[:, ::2], {}),
            "float32 reversed view": (lanes32[::-1, ::-1].copy()[::-1, ::-1], {}),
            "big-endian float32": (lanes32.astype(">f4"), {}),
            "int64 (each value rounded)": (np.round(np.nan_to_num(self.lanes) * 100).astype(np.int64), {}),
            "3-D, series along the middle": (self.lanes.reshape(4, 10, 500).transpose(0, 2, 1), {"axis": 1}),
        }
        for name, (call, _) in FILTERS.items():
            for form, (data, axis) in forms.items():
                before = data.copy()
                along = np.moveaxis(data, axis.get("axis", -1), -1).reshape(-1, 500)
                for options in ({}, {"warm_up": "zero", "dtype": np.float32}, {"workers": 3}):
                    with self.subTest(filter=name, form=form, **{k: str(v) for k, v in options.items()}):
                        got = call(data, **axis, **options)
                        self.assertEqual((got.shape, got.dtype), (data.shape, np.dtype(options.get("dtype", "f8"))))
                        expected = by_rows(call, along, **{k: v for k, v in options.items() if k != "workers"})
                        assert_same_floats(self, np.moveaxis(got, axis.get("axis", -1), -1).reshape(-1, 500),
                                           expected)
                np.testing.assert_array_equal(data, before)

    def test_a_dataframe_keeps_its_index_and_columns(self):
        index = pd.bdate_range("2001-01-01", periods=500, name="date")
        columns = pd.MultiIndex.from_product([["A", "B"], range(20)], names=["sector", "symbol"])
        frame = pd.DataFrame(self.lanes.T, index=index, columns=columns)
        frame[("B", 3)] = frame[("B", 3)].astype("Float64")  # one nullable column among plain ones
        for name, (call, _) in FILTERS.items():
            with self.subTest(name):
                got = call(frame, workers=2)
                pd.testing.assert_index_equal(got.index, index)
                pd.testing.assert_index_equal(got.columns, columns)
                assert_same_floats(self, got.to_numpy().T, by_rows(call, self.lanes))

    def test_either_memory_order_of_the_float32_copy_gives_the_same_values(self):
        """Input with its bars outermost (an array of bars x series, a
        Fortran-order array of series x bars) is copied in that order for the
        engine to read by strides, other input one row per series: the data
        picks the path. Blocks of one series too (workers >= series)."""
        expected = by_rows(FILTERS["voss 20, 3"][0], self.lanes)
        forms = {
            "rows": (self.lanes, 1),
            "bars outermost": (np.ascontiguousarray(self.lanes.T), 0),
            "Fortran rows": (np.asfortranarray(self.lanes), 1),
        }
        for form, (data, axis) in forms.items():
            for workers in (1, 2, 40, 64):
                with self.subTest(form=form, workers=workers):
                    got = vossfilters.voss(data, 20, 3, axis=axis, workers=workers)
                    assert_same_floats(self, got if axis == 1 else got.T, expected)
        frame = pd.DataFrame(self.lanes.T)
        assert_same_floats(self, vossfilters.voss(frame, 20, 3, workers=2).to_numpy().T, expected)

    def test_without_a_stream_library_the_batch_calls_give_the_same_values(self):
        with tempfile.TemporaryDirectory() as folder:
            alone = vossfilters.Library(shutil.copy(LIBRARY, os.path.join(folder, os.path.basename(LIBRARY))))
            forms = (self.lanes, np.ascontiguousarray(self.lanes.T.astype(np.float32)), self.lanes.T)
            for data, axis in zip(forms, (1, 0, 0)):
                for workers in (1, 40):
                    assert_same_floats(self, alone.voss(data, [10, 20], 2, axis=axis, workers=workers),
                                       vossfilters.voss(data, [10, 20], 2, axis=axis))
            keys = np.arange(500) % 7
            assert_same_floats(self, alone.wide_band_pass(self.lanes[0], 20, by=keys),
                               vossfilters.wide_band_pass(self.lanes[0], 20, by=keys))


class OutAndWorkers(unittest.TestCase):
    """out= writes into the caller's array, in any memory order and either
    dtype; out sharing the input's memory still gives a new array's values
    (not the C calls' in-place rule). Worker counts split the series into
    ranges: the values never change with them."""

    def setUp(self):
        self.lanes = np.stack([random_walk(300, seed) for seed in range(70)])
        self.lanes[3, :40] = np.nan  # a late listing
        self.lanes[9] = np.nan  # never listed
        self.expected = by_rows(lambda row: vossfilters.voss(row, 20, 2), self.lanes)

    def test_every_order_and_dtype_of_input_and_out_every_worker_count(self):
        for dtype in (np.float64, np.float32):
            for into in (np.float64, np.float32):
                for time_major in (False, True):
                    for out_order in ("C", "F"):
                        data = np.ascontiguousarray(self.lanes.T if time_major else self.lanes, dtype)
                        axis = 0 if time_major else 1
                        out = np.full(data.shape, 7.0, into, order=out_order)
                        for workers in (1, 2, 3, 8, 9, 15, 64):
                            with self.subTest(dtype=dtype.__name__, out=into.__name__, time_major=time_major,
                                              out_order=out_order, workers=workers):
                                got = vossfilters.voss(data, 20, 2, axis=axis, workers=workers, out=out)
                                self.assertIs(got, out)
                                assert_same_floats(self, out.T if time_major else out, self.expected)

    def test_out_sharing_the_input_memory_gives_a_new_arrays_values(self):
        count = self.lanes.size
        # (where the input starts, where out starts, in values of one buffer; time-major or series-major)
        cases = {"in place": (0, 0, True), "in place, series-major": (0, 0, False),
                 "out 7 values on": (0, 7, True), "out 7 values back": (7, 0, True),
                 "out 300 values on, series-major": (0, 300, False)}
        for case, (first, into, time_major) in cases.items():
            for workers in (1, 4):
                for dtype in (np.float64, np.float32):
                    with self.subTest(case=case, workers=workers, dtype=dtype.__name__):
                        buffer = np.concatenate([(self.lanes.T if time_major else self.lanes).ravel(),
                                                 np.full(300, np.nan)]).astype(dtype)
                        shape = (300, 70) if time_major else (70, 300)
                        data = buffer[first:first + count].reshape(shape)
                        out = buffer[into:into + count].reshape(shape)
                        axis = 0 if time_major else 1
                        expected = vossfilters.voss(data.copy(), 20, 2, axis=axis, dtype=dtype)
                        got = vossfilters.voss(data, 20, 2, axis=axis, workers=workers, out=out)
                        assert_same_floats(self, got, expected)
        row = self.lanes[3].copy()  # a single series, in place
        vossfilters.voss(row, 20, 2, out=row)
        assert_same_floats(self, row, self.expected[3])

    def test_frames_series_sweeps_and_groups_into_out(self):
        frame = pd.DataFrame(self.lanes.T)
        out = np.empty(frame.shape, np.float32)
        got = vossfilters.voss(frame, 20, 2, out=out, workers=4)
        self.assertIsInstance(got, pd.DataFrame)
        assert_same_floats(self, out.T, self.expected)
        assert_same_floats(self, got.to_numpy().T, self.expected)
        sweep = np.empty((300, 2 * 70), order="F")
        got = vossfilters.voss(frame, [10, 20], 2, out=sweep)
        assert_same_floats(self, sweep[:, 70:].T, self.expected)
        pd.testing.assert_frame_equal(got, vossfilters.voss(frame, [10, 20], 2))
        series = pd.Series(self.lanes[3])
        column = np.empty(300)
        assert_same_floats(self, vossfilters.voss(series, 20, 2, out=column).to_numpy(), self.expected[3])
        assert_same_floats(self, column, self.expected[3])
        keys = np.arange(300) % 3
        grouped = np.empty((300, 70))
        vossfilters.voss(self.lanes.T, 20, 2, axis=0, by=keys, out=grouped)
        assert_same_floats(self, grouped, vossfilters.voss(self.lanes.T, 20, 2, axis=0, by=keys))
        # 3-D with the series along the middle, into an out whose layout has no (set, series, bar) view.
        cube = self.lanes[:60].reshape(3, 20, 300).transpose(0, 2, 1)
        into = np.asfortranarray(np.empty((2,) + cube.shape))
        got = vossfilters.voss(cube, [20, 10], 2, axis=1, out=into)
        self.assertIs(got, into)
        np.testing.assert_array_equal(got, vossfilters.voss(cube, [20, 10], 2, axis=1))

    def test_a_stream_library_without_float64_calls_gives_the_same_values(self):
        """float32 still straight to its strided call, float64 converted to float32 once."""
        older = vossfilters.Library(LIBRARY)
        engine = older._engine()
        engine.typed = False
        del engine._run_typed
        for dtype in (np.float32, np.float64):
            for data, axis in ((self.lanes.T.astype(dtype), 0), (self.lanes.astype(dtype), 1)):
                with self.subTest(dtype=dtype.__name__, axis=axis):
                    out = np.empty(data.shape, np.float32)
                    older.voss(data, 20, 2, axis=axis, workers=3, out=out)
                    expected = by_rows(lambda row: vossfilters.voss(row, 20, 2), self.lanes.astype(dtype))
                    assert_same_floats(self, out.T if axis == 0 else out, expected)

    def test_refused_outs(self):
        data = self.lanes.T
        read_only = np.empty(data.shape)
        read_only.flags.writeable = False
        cases = [
            ("a list", [[0.0] * 70] * 300, TypeError, "out must be a numpy array"),
            ("int64", np.empty(data.shape, np.int64), TypeError, "float64 or float32"),
            ("float16", np.empty(data.shape, np.float16), TypeError, "float64 or float32"),
            ("another shape", np.empty((70, 300)), ValueError, r"shape \(300, 70\)"),
            ("read-only", read_only, ValueError, "read-only"),
            ("broadcast", np.broadcast_to(np.empty(70), data.shape), ValueError, "read-only|share memory"),
            ("overlapping strides", np.lib.stride_tricks.as_strided(np.empty(400), data.shape, (8, 8)), ValueError,
             "share memory"),
        ]
        for case, out, error, message in cases:
            with self.subTest(case):
                with self.assertRaisesRegex(error, message):
                    vossfilters.voss(data, 20, 2, axis=0, out=out)
        with self.assertRaisesRegex(ValueError, "disagree"):
            vossfilters.voss(data, 20, 2, axis=0, out=np.empty(data.shape, np.float32), dtype=np.float64)
        with self.assertRaisesRegex(ValueError, r"shape \(2, 300, 70\)"):
            vossfilters.voss(data, [10, 20], 2, axis=0, out=np.empty(data.shape))
        with self.assertRaisesRegex(ValueError, r"shape \(300, 140\)"):
            vossfilters.voss(pd.DataFrame(data), [10, 20], 2, out=np.empty(data.shape))
        # A byte-swapped or unaligned out is written all the same.
        swapped = np.empty(data.shape, ">f8")
        vossfilters.voss(data, 20, 2, axis=0, out=swapped)
        assert_same_floats(self, swapped.T, self.expected)
        raw = np.empty(data.size * 8 + 1, np.uint8)[1:].view(np.float64).reshape(data.shape)
        vossfilters.voss(data, 20, 2, axis=0, out=raw)
        assert_same_floats(self, raw.T, self.expected)


class Sweeps(unittest.TestCase):
    def test_shapes_and_labels(self):
        walk = random_walk(120, 1)
        series = pd.Series(walk, index=pd.RangeIndex(120, 240), name="close")
        frame = pd.DataFrame({"X": walk, "Y": walk[::-1]})
        voss, band_pass = vossfilters.voss, vossfilters.wide_band_pass
        cases = [
            # (call, shape, columns (None for an ndarray), then each part's own call)
            (lambda: band_pass(walk, [10, 20, 30]), (3, 120), None,
             [lambda p=p: band_pass(walk, p) for p in (10, 20, 30)]),
            (lambda: voss(walk, 20, range(3)), (3, 120), None, [lambda q=q: voss(walk, 20, q) for q in range(3)]),
            (lambda: voss(walk, range(10, 16), 2, workers=4), (6, 120), None,  # one series: its calls shared
             [lambda p=p: voss(walk, p, 2) for p in range(10, 16)]),
            (lambda: voss(walk, np.array([10, 20]), [1, 2]), (2, 2, 120), None,
             [lambda p=p, q=q: voss(walk, p, q) for p in (10, 20) for q in (1, 2)]),
            (lambda: voss(np.stack([walk, walk]), (20,), 1), (1, 2, 120), None, [lambda: voss(walk, 20, 1)] * 2),
            (lambda: voss(series, [10, 20], 1), (120, 2), pd.Index([10, 20], name="period"),
             [lambda p=p: voss(series, p, 1) for p in (10, 20)]),
            (lambda: voss(series, [10, 20], [0, 1]), (120, 4),
             pd.MultiIndex.from_product([[10, 20], [0, 1]], names=["period", "predict"]),
             [lambda p=p, q=q: voss(series, p, q) for p in (10, 20) for q in (0, 1)]),
            (lambda: band_pass(frame, [30, 10]), (120, 4),
             pd.MultiIndex.from_product([[30, 10], ["X", "Y"]], names=["period", None]),
             [lambda p=p, c=c: band_pass(frame[c], p) for p in (30, 10) for c in "XY"]),
        ]
        for index, (call, shape, columns, parts) in enumerate(cases):
            with self.subTest(index=index):
                got = call()
                self.assertEqual(got.shape, shape)
                if columns is not None:
                    pd.testing.assert_index_equal(got.columns, columns)
                    pd.testing.assert_index_equal(got.index, parts[0]().index)
                    flat = got.to_numpy().T
                else:
                    flat = got.reshape(-1, 120)
                for row, part in zip(flat, parts):
                    assert_same_floats(self, row, np.asarray(part()))

    def test_cases_that_once_crashed_in_the_float32_copy(self):
        """Each once raised "could not broadcast input array": a block of one
        series with its bars outermost (a Series' sweep, more workers than
        series, a Fortran-order array)."""
        voss, band_pass = vossfilters.voss, vossfilters.wide_band_pass
        walk = random_walk(2000, 5)
        series = pd.Series(walk, name="close")
        whole = np.round(walk * 100).astype(np.int64)
        lanes = np.random.default_rng(6).random((1000, 10))
        fortran = np.asfortranarray(lanes.T)
        grid = [(p, q) for p in range(10, 61, 5) for q in (1, 2, 3)]
        cases = {
            # name: (call, each row's own call); a frame's columns are its rows
            "Series, period and predict swept": (lambda: voss(series, range(10, 61, 5), [1, 2, 3]),
                                                 [lambda p=p, q=q: voss(walk, p, q) for p, q in grid]),
            "int64 Series": (lambda: voss(pd.Series(whole), [10, 20], 1),
                             [lambda p=p: voss(whole, p, 1) for p in (10, 20)]),
            "Float64 Series": (lambda: voss(pd.Series(walk, dtype="Float64"), [10, 20], 1),
                               [lambda p=p: voss(walk, p, 1) for p in (10, 20)]),
            "band-pass of a Series": (lambda: band_pass(series, [10, 20]),
                                      [lambda p=p: band_pass(walk, p) for p in (10, 20)]),
            "predict alone swept": (lambda: voss(series, 20, [1, 2]), [lambda q=q: voss(walk, 20, q) for q in (1, 2)]),
            "workers at least the series": (lambda: voss(lanes, 20, 1, axis=0, workers=15).T,
                                            [lambda k=k: voss(lanes[:, k], 20, 1) for k in range(10)]),
            "Fortran order, axis=1": (lambda: voss(fortran, 20, 1, axis=1, workers=10),
                                      [lambda k=k: voss(lanes[:, k], 20, 1) for k in range(10)]),
            "Fortran order, swept": (lambda: voss(fortran[:3], [10, 20], 1, axis=1, workers=3).reshape(6, -1),
                                     [lambda p=p, k=k: voss(lanes[:, k], p, 1) for p in (10, 20) for k in range(3)]),
        }
        for name, (call, parts) in cases.items():
            with self.subTest(name):
                got = call()
                rows = got.to_numpy().T if isinstance(got, pd.DataFrame) else got
                self.assertEqual(len(rows), len(parts))
                for row, part in zip(rows, parts):
                    assert_same_floats(self, row, part())

    def test_scalar_arguments_keep_the_shapes(self):
        walk = random_walk(50, 2)
        self.assertEqual(vossfilters.voss(walk, np.int32(20), np.array(1)).shape, (50,))
        self.assertIsInstance(vossfilters.voss(pd.Series(walk), 20, 1), pd.Series)


class Groups(unittest.TestCase):
    def table(self):
        rng = np.random.default_rng(4)
        symbols = rng.choice(["AAA", "BBB", "CCC", "DDD"], size=900)
        close = 100 + np.cumsum(rng.normal(size=900))
        close[np.flatnonzero(symbols == "BBB")[:30]] = np.nan  # listed late
        close[np.flatnonzero(symbols == "DDD")[:5]] = np.nan  # all warm-up and no more
        index = pd.date_range("2020", periods=900, freq="h")
        return pd.DataFrame({"symbol": symbols, "close": close, "volume": rng.integers(1, 9, 900)}, index=index)

    def test_each_group_is_its_own_series_in_the_input_order(self):
        table = self.table()
        keys = table["symbol"]
        for name, (call, _) in FILTERS.items():
            for options in ({}, {"warm_up": "zero", "dtype": np.float32, "workers": 3}):
                with self.subTest(filter=name, **{k: str(v) for k, v in options.items()}):
                    def per_group(part):
                        return pd.Series(call(part, **options), index=part.index, name=part.name)
                    expected = table.groupby("symbol")[["close", "volume"]].transform(per_group)
                    got = call(table[["close", "volume"]], by=keys, **options)
                    pd.testing.assert_frame_equal(got, expected.astype(got.dtypes.iloc[0]), check_exact=True)
                    one = call(table["close"], by=keys.to_numpy(), **options)
                    pd.testing.assert_series_equal(one, got["close"], check_exact=True)
                    assert_same_floats(self, call(table["close"].to_numpy(), by=keys.to_numpy(), **options),
                                       one.to_numpy())
                    # Plain lists of keys too (pandas 3 factorizes no list),
                    # an empty one without a warning.
                    assert_same_floats(self, call(table["close"].to_numpy(), by=keys.tolist(), **options),
                                       one.to_numpy())
                    with warnings.catch_warnings():
                        warnings.simplefilter("error")
                        self.assertEqual(call(np.empty(0), by=[], **options).shape, (0,))

    def test_workers_give_the_values_of_one_thread(self):
        # Large enough for every worker to have groups: a table sorted by
        # symbol (cut into slices at group bounds, keyless rows first) and
        # the same rows sorted by time (ranges of groups).
        rng = np.random.default_rng(6)
        symbols, bars = 97, 400
        wide = 100 + np.cumsum(rng.normal(size=(symbols, bars)), axis=1)
        codes = np.repeat(np.arange(symbols), bars).astype(np.float64)
        codes[:150] = np.nan  # the first 150 rows keyless
        for order, values, keys in (("by symbol", wide.ravel(), codes),
                                    ("by time", wide.T.ravel(), codes.reshape(symbols, bars).T.ravel())):
            one = vossfilters.voss(values, [10, 20], 1, by=keys)
            self.assertTrue(np.isnan(one[:, np.isnan(keys)]).all())
            for workers in (2, 3, 8, 200):
                with self.subTest(order, workers=workers):
                    assert_same_floats(self, vossfilters.voss(values, [10, 20], 1, by=keys, workers=workers), one)
            for code in (0, 1, symbols - 1):
                assert_same_floats(self, one[1, keys == code], vossfilters.voss(values[keys == code], 20, 1))

    def test_missing_keys_sweeps_and_refusals(self):
        table = self.table()
        keys = table["symbol"].where(np.arange(900) % 10 != 0)  # every tenth row without a key
        got = vossfilters.voss(table["close"], [10, 20], 1, by=keys)
        self.assertTrue(got.iloc[::10].isna().all().all())
        for period in (10, 20):
            expected = table["close"].groupby(keys).transform(lambda part: vossfilters.voss(part, period, 1))
            assert_same_floats(self, got[period].to_numpy(), expected.to_numpy())
        close = table["close"]
        cases = [
            (lambda: vossfilters.voss(close, 20, 1, by=keys[:-1].to_numpy()), ValueError, "one key per bar"),
            (lambda: vossfilters.voss(close, 20, 1, by=keys.reset_index(drop=True)), ValueError, "the data's index"),
            (lambda: vossfilters.voss(close, 20, 1, by="symbol"), TypeError, "group keys"),
        ]
        for call, exception, words in cases:
            with self.subTest(words):
                with self.assertRaisesRegex(exception, words):
                    call()


class Mistakes(unittest.TestCase):
    def test_series_all_warm_up_while_the_other_axis_is_long_warns(self):
        bars_by_symbols = np.stack([random_walk(300, 1), random_walk(300, 2)], axis=1)  # (300, 2)
        voss = vossfilters.voss
        cases = [
            # (call, warns, words)
            (lambda: voss(bars_by_symbols, 20, 1), True, "pass axis=0"),
            (lambda: voss(bars_by_symbols, [10, 20], 1), True, "pass axis=0"),
            (lambda: voss(pd.DataFrame(bars_by_symbols.T), 20, 1), True, "pass axis=1"),
            (lambda: voss(bars_by_symbols, 20, 1, axis=0), False, None),
            (lambda: voss(bars_by_symbols.T, 20, 1), False, None),
            (lambda: voss(np.zeros((3, 4)), 20, 1), False, None),  # short both ways: nothing to say
            (lambda: voss(bars_by_symbols[:, 0], 20, 1), False, None),
        ]
        for index, (call, warns, words) in enumerate(cases):
            with self.subTest(index=index), warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter("always")
                call()
                self.assertEqual(len(caught), int(warns), [str(w.message) for w in caught])
                if warns:
                    self.assertIs(caught[0].category, UserWarning)
                    self.assertIn(words, str(caught[0].message))
                    self.assertEqual(caught[0].filename, __file__)  # points at the caller

    def test_refused_sweeps(self):
        walk = random_walk(50, 3)
        cases = [
            (lambda: vossfilters.voss(walk, [], 1), ValueError, "^period sweep is empty"),
            (lambda: vossfilters.voss(walk, 20, np.array([], int)), ValueError, "^predict sweep is empty"),
            (lambda: vossfilters.wide_band_pass(pd.Series(walk), range(0)), ValueError, "^period sweep is empty"),
            (lambda: vossfilters.voss(walk, [[10, 20]], 1), TypeError, "one-dimensional sequence"),
            (lambda: vossfilters.voss(walk, [10, 1], 1), ValueError, "period must be 2 or more"),
            (lambda: vossfilters.voss(walk, 20, [1, -1]), ValueError, "predict must be 0 or more"),
            (lambda: vossfilters.voss(walk, [10.0], 1), TypeError, "period must be an integer"),
            (lambda: vossfilters.wide_band_pass(walk.reshape(5, 10), [10, 20], axis=2), AxisError, "out of bounds"),
        ]
        for call, exception, words in cases:
            with self.subTest(words):
                with self.assertRaisesRegex(exception, words):
                    call()


if __name__ == "__main__":
    unittest.main()
