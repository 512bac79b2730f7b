"""Property-based tests (Hypothesis): every shape, memory order, dtype, axis,
worker count, sweep, group key and missing-value pattern a user may pass,
each result against the one-series call on the same values, value by value,
with its shape, dtype, index and columns.

One property per face: numpy arrays, pandas objects, by= group keys, polars,
Arrow and the streams. A few strategies draw the data: a seed for the
values, then the layout, dtype and options around them.

In CI (the default profile) the examples are drawn from a fixed seed, a
bounded number per property, and nothing is stored between runs. A longer,
random run on demand:

    VOSSFILTERS_HYPOTHESIS_PROFILE=long python3 -m unittest -v test_properties
    (VOSSFILTERS_HYPOTHESIS_EXAMPLES=N sets the number per property)

Without Hypothesis installed the module is skipped, unless
VOSSFILTERS_REQUIRE_HYPOTHESIS is set (the installed wheel's suite sets it).
"""
import os
import shutil
import tempfile
import unittest
import warnings

import numpy as np
import pandas as pd

import vossfilters
from support import LIBRARY, assert_same_floats, library

try:
    from hypothesis import HealthCheck, given, settings
    from hypothesis import strategies as st
except ImportError:
    if os.environ.get("VOSSFILTERS_REQUIRE_HYPOTHESIS"):
        raise
    raise unittest.SkipTest("hypothesis is not installed (pip install hypothesis)")

PROFILE = os.environ.get("VOSSFILTERS_HYPOTHESIS_PROFILE", "ci")
if PROFILE not in ("ci", "long"):
    raise ValueError(f"VOSSFILTERS_HYPOTHESIS_PROFILE must be 'ci' or 'long', got {PROFILE!r}")
# Applied to each test (no profile is loaded: Hypothesis' own defaults stay
# as they were for anything else in the process).
SETTINGS = settings(
    max_examples=int(os.environ.get("VOSSFILTERS_HYPOTHESIS_EXAMPLES", 300 if PROFILE == "ci" else 5000)),
    derandomize=PROFILE == "ci",
    database=None,
    deadline=None,
    suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large, HealthCheck.filter_too_much],
)


#: The libraries a call goes to: the package's default, and a copy of the
#: same file without its stream library beside it (the batch calls one by
#: one, which take their float32 copy one row per series).
LIBRARIES = {}


def setUpModule():
    LIBRARIES["default"] = library()
    folder = tempfile.mkdtemp(prefix="vossfilters-properties-")
    LIBRARIES["alone"] = vossfilters.Library(shutil.copy(LIBRARY, os.path.join(folder, os.path.basename(LIBRARY))))


def tearDownModule():
    alone = LIBRARIES.pop("alone", None)
    if alone is not None:
        shutil.rmtree(os.path.dirname(alone.path), ignore_errors=True)
    LIBRARIES.clear()


# The strategies.

#: voss or the band-pass, as (name, takes predict).
FILTERS = st.sampled_from([("voss", True), ("wide_band_pass", False)])
PERIODS = st.integers(2, 40)
PREDICTS = st.integers(0, 4)


def sweep_of(values):
    """A scalar or a sequence (list, tuple, range, 1-D array) of `values`."""
    kinds = {"list": list, "tuple": tuple, "array": lambda items: np.array(items, np.int64)}
    return st.one_of(
        values, st.builds(np.int32, values),
        st.tuples(st.sampled_from(sorted(kinds)), st.lists(values, min_size=1, max_size=3)).map(
            lambda drawn: kinds[drawn[0]](drawn[1])),
        st.builds(lambda first, count: range(first, first + count), values, st.integers(1, 3)))


@st.composite
def options(draw, series=1):
    """The filter and its arguments: (name, period, predict or None, keyword options)."""
    name, takes_predict = draw(FILTERS)
    period = draw(sweep_of(PERIODS))
    predict = draw(sweep_of(PREDICTS)) if takes_predict else None
    keywords = {}
    if draw(st.booleans()):
        keywords["warm_up"] = draw(st.sampled_from(["nan", "zero"]))
    if draw(st.booleans()):
        keywords["dtype"] = draw(st.sampled_from([np.float32, np.float64, "float32"]))
    if draw(st.booleans()):
        keywords["workers"] = draw(st.one_of(st.integers(1, series + 2), st.just(64)))
    return name, period, predict, keywords


@st.composite
def series_values(draw, count, series=1):
    """(series, count) float64 values: random walks, with NaN before the first
    value, inside a series or everywhere, as a user's data has them."""
    rng = np.random.default_rng(draw(st.integers(0, 2**32 - 1)))
    values = 100 + np.cumsum(rng.normal(size=(series, count)), axis=1)
    if count:
        for row in range(series):
            kind = draw(st.sampled_from(["none", "none", "leading", "inside", "all"]))
            if kind == "leading":
                values[row, :draw(st.integers(0, count))] = np.nan
            elif kind == "inside":
                values[row, draw(st.integers(0, count - 1))] = np.nan
            elif kind == "all":
                values[row] = np.nan
    return values


def lengths(maximum=40):
    """Series lengths around the warm-up (5 to 17 values here), now and then longer."""
    return st.one_of(st.integers(0, maximum), st.integers(100, 300))


def as_dtype(values, dtype):
    """`values` (float64, NaN allowed) as `dtype`: integers rounded, NaN as 0."""
    if np.dtype(dtype).kind in "iu":
        return np.round(np.nan_to_num(values, nan=0.0) * (10 if np.dtype(dtype).itemsize > 1 else 0.5)).astype(dtype)
    return values.astype(dtype)


def laid_out(values, layout):
    """The same values in another memory layout."""
    if layout == "C":
        return np.ascontiguousarray(values)
    if layout == "F":
        return np.asfortranarray(values)
    if layout == "reversed":  # negative strides on every axis
        flip = (slice(None, None, -1),) * values.ndim
        return np.ascontiguousarray(values[flip])[flip]
    if layout == "every other":  # a non-contiguous view, strides of two elements
        wide = np.repeat(values, 2, axis=-1) if values.ndim else values
        return wide[..., ::2]
    if layout == "axes permuted":
        order = list(range(values.ndim))[::-1]
        return np.ascontiguousarray(values.transpose(order)).transpose(np.argsort(order))
    if layout == "read-only":
        copy = values.copy()
        copy.flags.writeable = False
        return copy
    raise AssertionError(layout)


LAYOUTS = st.sampled_from(["C", "F", "reversed", "every other", "axes permuted", "read-only"])
OUT_LAYOUTS = st.sampled_from(["C", "F", "reversed", "every other", "axes permuted"])


@st.composite
def an_out(draw, shape, keywords, values=None):
    """None, or an array for out=: of the result's shape in some memory
    order, of the dtype asked for (or float32 or float64 when none is),
    filled with values the call must replace; or, where the shapes and
    dtypes allow, the input `values` itself (in place)."""
    kind = draw(st.sampled_from(["none", "none", "array", "input"]))
    if kind == "none":
        return None
    if kind == "input" and values is not None and values.shape == shape and values.flags.writeable and \
            values.dtype in (np.float32, np.float64) and np.dtype(keywords.get("dtype", values.dtype)) == values.dtype:
        return values
    dtype = np.dtype(keywords["dtype"]) if "dtype" in keywords else np.dtype(draw(st.sampled_from(["f4", "f8"])))
    out = laid_out(np.full(shape, -7.0, dtype), draw(OUT_LAYOUTS))
    out[...] = -7.0
    return out
ARRAY_DTYPES = st.sampled_from([np.float64, np.float32, ">f4", np.int64, np.int32, np.int16, np.uint8])


# What every result is held to.

def parameter_sets(period, predict):
    """The (period, predict) of each part of a call, in the result's order,
    and the leading axes a sweep adds."""
    periods = [int(p) for p in (period if np.ndim(period) else [period])]
    predicts = [None] if predict is None else [int(q) for q in (predict if np.ndim(predict) else [predict])]
    shape = ((len(periods),) if np.ndim(period) else ()) + ((len(predicts),) if np.ndim(predict) else ())
    return [(p, q) for p in periods for q in predicts], shape


def call(name, data, period, predict, through="default", **keywords):
    filters = LIBRARIES[through]
    with warnings.catch_warnings():
        warnings.simplefilter("error")  # no warning leaks from numpy or pandas
        warnings.filterwarnings("ignore", "every series is", UserWarning)  # all warm-up: tested elsewhere
        if name == "voss":
            return filters.voss(data, period, predict, **keywords)
        return filters.wide_band_pass(data, period, **keywords)


def one_series(name, values, period, predict, keywords):
    """The reference: the call on one contiguous 1-D series of the same
    values (and dtype), with scalar arguments on a single thread."""
    single = {key: value for key, value in keywords.items() if key != "workers"}
    return call(name, np.ascontiguousarray(values), period, predict, **single)


def check_rows(test, got_rows, series_rows, name, sets, keywords):
    """got_rows (set, series, bar) against each series' own call for each set."""
    for index, (period, predict) in enumerate(sets):
        for row, values in enumerate(series_rows):
            assert_same_floats(test, got_rows[index, row], one_series(name, values, period, predict, keywords))


def result_dtype(keywords):
    return np.dtype(keywords.get("dtype", np.float64))


class NumpyArrays(unittest.TestCase):
    @SETTINGS
    @given(st.data())
    def test_every_array_against_its_series_one_by_one(self, data):
        ndim = data.draw(st.integers(0, 3), label="ndim")
        if ndim == 0:
            name, period, predict, keywords = data.draw(options(), label="options")
            with self.assertRaisesRegex(ValueError, "at least one dimension"):
                call(name, np.float64(data.draw(st.floats(allow_nan=True))), period, predict, **keywords)
            return
        axis = data.draw(st.one_of(st.none(), st.integers(-ndim, ndim - 1)), label="axis")
        along = ndim - 1 if axis is None else axis % ndim
        shape = [data.draw(st.integers(0, 6 if ndim == 3 else 12)) for _ in range(ndim)]
        shape[along] = data.draw(lengths(), label="bars")
        count = shape[along]
        others = [size for position, size in enumerate(shape) if position != along]
        series = int(np.prod(others)) if others else 1
        name, period, predict, keywords = data.draw(options(series), label="options")
        dtype = data.draw(ARRAY_DTYPES, label="dtype")
        layout = data.draw(LAYOUTS, label="layout")
        rows = as_dtype(data.draw(series_values(count, series), label="values"), dtype)
        values = laid_out(np.moveaxis(rows.reshape(others + [count]), -1, along), layout)
        before = values.copy()
        through = data.draw(st.sampled_from(sorted(LIBRARIES)), label="library")
        sets, sweep_shape = parameter_sets(period, predict)
        out = data.draw(an_out(sweep_shape + values.shape, keywords, values), label="out")
        in_place = out is values

        got = call(name, values, period, predict, through, **({} if axis is None else {"axis": axis}), **keywords,
                   **({} if out is None else {"out": out}))
        self.assertIsInstance(got, np.ndarray)
        self.assertEqual(got.shape, sweep_shape + values.shape)
        self.assertEqual(got.dtype, result_dtype(keywords) if out is None else out.dtype)
        if out is not None:
            self.assertIs(got, out)
        if not in_place:
            np.testing.assert_array_equal(values, before)  # the caller's data unchanged
        moved = np.moveaxis(got.reshape((len(sets),) + values.shape), along + 1, -1)
        check_rows(self, moved.reshape(len(sets), series, count),
                   np.moveaxis(before, along, -1).reshape(series, count), name, sets, keywords)


PANDAS_DTYPES = st.sampled_from(["float64", "float32", "int64", "Float64", "Int64", "Float32"])


def pandas_column(values, dtype):
    """A column of `dtype` from float64 values: NaN as NA in the nullable
    dtypes, rounded in the integer ones (Int64 keeping its NA)."""
    if dtype == "int64":
        return pd.array(as_dtype(values, np.int64), dtype="int64")
    if dtype == "Int64":
        rounded = np.round(values * 10)
        return pd.array([None if v != v else int(v) for v in rounded], dtype="Int64")
    if dtype in ("Float64", "Float32"):
        return pd.array([None if v != v else v for v in values], dtype=dtype)
    return pd.array(values.astype(dtype))


def float_values(column):
    """A pandas column's values as float64 numpy, NA as NaN: what the
    one-series reference takes (float32 and integer columns as they are)."""
    if isinstance(column.dtype, np.dtype):
        return column.to_numpy()
    return column.to_numpy(dtype=np.float64, na_value=np.nan)


INDEXES = st.sampled_from(["range", "offset", "dates", "strings"])


def an_index(kind, count):
    if kind == "range":
        return pd.RangeIndex(count)
    if kind == "offset":
        return pd.RangeIndex(1000, 1000 + 2 * count, 2, name="bar")
    if kind == "dates":
        return pd.date_range("2020-01-01", periods=count, freq="D", name="date")
    return pd.Index([f"r{k}" for k in range(count)][::-1])


def sweep_columns(period, predict, sets, columns):
    """The columns a sweep of a Series (columns None) or a DataFrame has."""
    names = [n for n, v in (("period", period), ("predict", predict)) if v is not None and np.ndim(v)]
    labels = [tuple(v for v, n in ((p, "period"), (q, "predict")) if n in names) for p, q in sets]
    if columns is None:
        if len(names) == 1:
            return pd.Index([label[0] for label in labels], name=names[0])
        return pd.MultiIndex.from_tuples(labels, names=names)
    tuples = [label + (column if columns.nlevels > 1 else (column,)) for label in labels for column in columns]
    return pd.MultiIndex.from_tuples(tuples, names=names + list(columns.names))


class PandasObjects(unittest.TestCase):
    @SETTINGS
    @given(st.data())
    def test_every_series_and_frame_against_its_columns_one_by_one(self, data):
        count = data.draw(lengths(), label="bars")
        width = data.draw(st.integers(0, 5), label="columns")  # 0: a Series
        kinds = [data.draw(PANDAS_DTYPES) for _ in range(max(width, 1))]
        if data.draw(st.booleans()):  # one dtype for all the columns: one block
            kinds = [kinds[0]] * len(kinds)
        raw = data.draw(series_values(count, len(kinds)), label="values")
        index = an_index(data.draw(INDEXES), count)
        name, period, predict, keywords = data.draw(options(len(kinds)), label="options")
        columns = pd.Index([f"c{k}" for k in range(width)], name=data.draw(st.sampled_from([None, "symbol"])))
        if data.draw(st.booleans()):  # two levels
            columns = pd.MultiIndex.from_arrays([[f"s{k % 2}" for k in range(width)], columns],
                                                names=["sector", columns.name])
        if data.draw(st.booleans()):
            keywords["axis"] = data.draw(st.sampled_from([0, "index", "rows"]))
        if width:
            subject = pd.DataFrame({c: pandas_column(raw[k], kinds[k]) for k, c in enumerate(columns)}, index=index)
            subject.columns = columns
        else:
            subject = pd.Series(pandas_column(raw[0], kinds[0]), index=index, name="close")

        through = data.draw(st.sampled_from(sorted(LIBRARIES)), label="library")
        sets, sweep_shape = parameter_sets(period, predict)
        shape = (count,) if not width and not sweep_shape else (count, len(sets) * max(width, 1))
        out = data.draw(an_out(shape, keywords), label="out")
        if out is not None and data.draw(st.booleans(), label="out as pandas"):
            # A DataFrame (or Series) of the result's shape: written in place and returned.
            out = pd.Series(out.copy(), index=index) if len(shape) == 1 else pd.DataFrame(out.copy(), index=index)
        got = call(name, subject, period, predict, through, **keywords, **({} if out is None else {"out": out}))
        if isinstance(out, (pd.Series, pd.DataFrame)):
            self.assertIs(got, out)
            keywords["dtype"] = out.dtype if out.ndim == 1 else out.dtypes.iloc[0]
            got = got.copy()  # with the labels of the call without out, for the checks below
            if sweep_shape:
                got.columns = sweep_columns(period, predict, sets, columns if width else None)
            elif width:
                got.columns = columns
            else:
                got.name = subject.name
        elif out is not None:
            np.testing.assert_array_equal(np.asarray(got.to_numpy()).reshape(shape), out)
            keywords["dtype"] = out.dtype
        if not sweep_shape:
            self.assertIsInstance(got, type(subject))
            if width:
                pd.testing.assert_index_equal(got.columns, subject.columns)
            else:
                self.assertEqual(got.name, subject.name)
        else:
            self.assertIsInstance(got, pd.DataFrame)
            pd.testing.assert_index_equal(got.columns, sweep_columns(period, predict, sets, columns if width else None))
        pd.testing.assert_index_equal(got.index, subject.index)
        values = np.asarray(got.to_numpy()).reshape(count, len(sets) * max(width, 1)).T
        values = values.reshape(len(sets), max(width, 1), count)
        self.assertTrue(all(d == result_dtype(keywords) for d in ([got.dtype] if got.ndim == 1 else got.dtypes)))
        parts = [subject.iloc[:, k] for k in range(width)] if width else [subject]
        keywords.pop("axis", None)
        check_rows(self, values, [float_values(part) for part in parts], name, sets, keywords)


def importable(name):
    try:
        return __import__(name)
    except ImportError:
        if os.environ.get("VOSSFILTERS_REQUIRE_INTEROP"):
            raise
        return None


pl = importable("polars")
pa = importable("pyarrow")


KEY_FORMS = st.sampled_from(["array", "list", "Series", "Index", "categorical", "strings", "with missing",
                             "offset integers", "wide integers", "floats with NaN", "dates", "objects",
                             "two columns", "key frame", "polars", "arrow"])


def group_keys(codes, form, index):
    """Group codes 0..g-1 (-1: no key, for the forms that have a missing
    key) as the keys a user passes."""
    if form == "array":
        return codes
    if form == "list":
        return [int(code) for code in codes]
    if form == "Series":
        return pd.Series(codes * 7 + 3, index=index)
    if form == "Index":
        return pd.Index(codes)
    if form == "categorical":  # with categories no row has: empty groups
        return pd.Series(pd.Categorical([f"s{code}" for code in codes], categories=[f"s{k}" for k in range(9)]),
                         index=index)
    if form == "strings":
        return np.array([f"sym{code}" for code in codes])
    if form == "offset integers":
        return (codes * 3 - 1000).astype(np.int16)
    if form == "wide integers":
        return codes.astype(np.int64) * 10**12 + 7
    if form == "floats with NaN":
        return np.where(codes == 0, np.nan, codes * 0.5)
    if form == "dates":
        return np.where(codes == 0, np.datetime64("NaT"), np.datetime64("2020-01-01") + codes.astype("timedelta64[D]"))
    if form == "objects":  # one object per key, shared by its rows
        names = [f"n{k}" for k in range(9)]
        return np.array([names[code] for code in codes], dtype=object)
    if form == "two columns":  # the group is the pair
        return [codes // 2, pd.Series(codes % 2, index=index)]
    if form == "key frame":
        return pd.DataFrame({"a": codes % 3, "b": [f"k{code // 3}" for code in codes]}, index=index)
    if form == "polars":
        return pl.Series("sym", [None if code == 0 else f"s{code}" for code in codes])
    if form == "arrow":
        return pa.array([None if code == 0 else f"s{code}" for code in codes])
    return [None if code == 0 else f"s{code}" for code in codes]  # with missing: group 0 has no key


#: The forms whose group 0 has no key (its rows give NaN).
MISSING_KEY_FORMS = ("with missing", "floats with NaN", "dates", "polars", "arrow")
GROUP_DTYPES = st.sampled_from([np.float64, np.float32, np.int32])


class GroupKeys(unittest.TestCase):
    @SETTINGS
    @given(st.data())
    def test_each_group_against_its_own_series(self, data):
        count = data.draw(lengths(60), label="bars")
        groups = data.draw(st.integers(1, 5), label="groups")
        order = data.draw(st.sampled_from(["sorted", "interleaved", "shuffled", "one-row groups"]), label="order")
        if order == "sorted":
            codes = np.sort(np.random.default_rng(count).integers(0, groups, count))
        elif order == "interleaved":
            codes = np.arange(count) % groups
        elif order == "one-row groups":  # runs of one row, and groups of one row
            codes = np.minimum(np.arange(count), groups - 1)[::-1].copy()
        else:
            codes = np.random.default_rng(data.draw(st.integers(0, 2**32 - 1))).integers(0, groups, count)
        form = data.draw(KEY_FORMS, label="keys")
        if (form == "polars" and pl is None) or (form == "arrow" and pa is None):
            form = "array"
        width = data.draw(st.integers(0, 3), label="columns")  # 0: one series
        container = data.draw(st.sampled_from(["numpy", "pandas"]), label="container")
        dtype = data.draw(GROUP_DTYPES, label="dtype")
        raw = as_dtype(data.draw(series_values(count, max(width, 1)), label="values"), dtype)
        name, period, predict, keywords = data.draw(options(groups), label="options")
        index = an_index("offset", count)
        if container == "numpy":
            if form in ("Series", "Index", "categorical", "key frame"):
                form = "array"  # a Series of keys goes with pandas data
            subject = raw[0].copy() if width == 0 else raw.T.copy()  # bars x columns: axis=0
            if width:
                keywords = dict(keywords, axis=0)
        else:
            subject = pd.Series(raw[0], index=index) if width == 0 else pd.DataFrame(raw.T, index=index)
        keys = group_keys(codes, form, index)
        sets, sweep_shape = parameter_sets(period, predict)
        shape = sweep_shape + np.shape(subject) if container == "numpy" else \
            ((count,) if not width and not sweep_shape else (count, len(sets) * max(width, 1)))
        out = None
        if container == "numpy":
            out = data.draw(an_out(shape, keywords, subject), label="out")
        elif data.draw(st.booleans()):
            out = data.draw(an_out(shape, keywords), label="out")
        in_place = out is subject

        through = data.draw(st.sampled_from(sorted(LIBRARIES)), label="library")
        got = call(name, subject, period, predict, through, by=keys, **keywords, **({} if out is None else {"out": out}))
        if out is not None:
            if container == "numpy":
                self.assertIs(got, out)
            np.testing.assert_array_equal(np.asarray(got.to_numpy() if container == "pandas" else got).reshape(shape),
                                          out)  # the values are out's
            keywords["dtype"] = out.dtype
        keyed = codes >= 1 if form in MISSING_KEY_FORMS else np.ones(count, bool)
        if container == "numpy":
            self.assertEqual(got.shape, shape)
            rows = np.moveaxis(got.reshape((len(sets),) + np.shape(subject)), 1, -1) if width else got
            rows = rows.reshape(len(sets), max(width, 1), count)
        else:
            pd.testing.assert_index_equal(got.index, index)
            rows = np.asarray(got.to_numpy()).reshape(count, len(sets) * max(width, 1)).T
            rows = rows.reshape(len(sets), max(width, 1), count)
        self.assertEqual(rows.dtype, result_dtype(keywords))
        keywords.pop("axis", None)
        for index_set, (p, q) in enumerate(sets):
            for row in range(max(width, 1)):
                expected = np.full(count, np.nan)
                for code in np.unique(codes[keyed]):
                    where = np.flatnonzero((codes == code) & keyed)
                    expected[where] = one_series(name, raw[row, where], p, q, keywords)
                assert_same_floats(self, rows[index_set, row], expected)
        if not in_place and container == "numpy":
            np.testing.assert_array_equal(subject, raw[0] if width == 0 else raw.T)  # the caller's data unchanged


def with_nulls(values, integers=False):
    """Python numbers with None for NaN: what polars and Arrow are made from."""
    return [None if v != v else int(v) if integers else float(v) for v in values]


def null_as_nan(values):
    return np.array([np.nan if v is None else v for v in values], np.float64)


@unittest.skipIf(pl is None, "polars is not installed")
class PolarsObjects(unittest.TestCase):
    @SETTINGS
    @given(st.data())
    def test_series_frames_and_expressions_against_numpy(self, data):
        import vossfilters.polars as vfp
        count = data.draw(lengths(), label="bars")
        width = data.draw(st.integers(1, 3), label="columns")
        raw = data.draw(series_values(count, width), label="values")
        dtype = data.draw(st.sampled_from(["Float64", "Float32", "Int64"]), label="dtype")
        name, _, _, keywords = data.draw(options(width), label="options")
        period, predict = data.draw(PERIODS), data.draw(PREDICTS) if name == "voss" else None
        keywords.pop("workers", None)

        def column(k):
            values = np.round(raw[k] * 10) if dtype == "Int64" else raw[k]
            return pl.Series(f"c{k}", with_nulls(values, dtype == "Int64"), dtype=getattr(pl, dtype))

        form = data.draw(st.sampled_from(["Series", "DataFrame", "expression"]), label="form")
        # A frame's rows in groups (by= a column's name, .over of it): each
        # group is its own series, its rows in the order they come.
        codes = np.zeros(count, np.int64)
        if form != "Series" and data.draw(st.booleans()):
            codes = np.random.default_rng(data.draw(st.integers(0, 2**32 - 1))).integers(0, 3, count)
        grouped = bool(codes.any())

        def expected(k):
            values = column(k).cast(pl.Float64).to_numpy()
            values = values.astype(np.float32) if dtype == "Float32" else values
            result = np.empty(count)
            for code in np.unique(codes):
                where = np.flatnonzero(codes == code)
                result[where] = one_series(name, values[where], period, predict, keywords)
            return result
        symbols = pl.Series("sym", [f"s{code}" for code in codes], dtype=pl.String)
        if form == "Series":
            got = [call(name, column(0), period, predict, **keywords)]
        elif form == "DataFrame":
            frame = pl.DataFrame([column(k) for k in range(width)] + [symbols])
            result = call(name, frame, period, predict, **keywords, **({"by": "sym"} if grouped else {}))
            self.assertEqual(result.columns, [f"c{k}" for k in range(width)])
            got = [result.get_column(f"c{k}") for k in range(width)]
        else:
            helper = vfp.voss if name == "voss" else vfp.wide_band_pass
            arguments = (period, predict) if name == "voss" else (period,)
            frame = pl.DataFrame([column(k) for k in range(width)] + [symbols])
            made = [helper(f"c{k}", *arguments, **keywords) for k in range(width)]
            result = frame.lazy().select([m.over("sym") for m in made] if grouped else made).collect()
            got = [result.get_column(f"c{k}") for k in range(width)]
        for k, series in enumerate(got):
            self.assertEqual(series.dtype, pl.Float32 if result_dtype(keywords) == np.float32 else pl.Float64)
            self.assertEqual(len(series), count)
            assert_same_floats(self, null_as_nan(series.to_list()), expected(k))


class StreamOnly:
    """An object with the Arrow C stream interface and nothing else, as
    another Arrow library's objects are to the package."""

    def __init__(self, source):
        self._source = source

    def __arrow_c_stream__(self, requested_schema=None):
        return self._source.__arrow_c_stream__(requested_schema)


@unittest.skipIf(pa is None, "pyarrow is not installed")
class ArrowObjects(unittest.TestCase):
    @SETTINGS
    @given(st.data())
    def test_arrays_and_chunked_arrays_against_numpy(self, data):
        count = data.draw(lengths(), label="bars")
        raw = data.draw(series_values(count), label="values")[0]
        dtype = data.draw(st.sampled_from(["float64", "float32", "int64", "int32"]), label="dtype")
        name, _, _, keywords = data.draw(options(), label="options")
        period, predict = data.draw(PERIODS), data.draw(PREDICTS) if name == "voss" else None
        keywords.pop("workers", None)
        values = np.round(raw * 10) if dtype.startswith("int") else raw
        array = pa.array(with_nulls(values, dtype.startswith("int")), type=getattr(pa, dtype)())
        cuts = sorted(data.draw(st.lists(st.integers(0, count), max_size=3), label="chunks"))
        form = data.draw(st.sampled_from(["Array", "ChunkedArray", "C stream"]), label="form")
        if form == "Array":
            subject = array
        else:
            bounds = [0] + cuts + [count]
            subject = pa.chunked_array([array[a:b] for a, b in zip(bounds, bounds[1:])], type=array.type)
            if form == "C stream":
                subject = StreamOnly(subject)
        got = call(name, subject, period, predict, **keywords)
        reference = array.cast(pa.float64()).to_numpy(zero_copy_only=False)
        expected = one_series(name, reference.astype(np.float32) if dtype == "float32" else reference, period,
                              predict, keywords)
        if form == "C stream":
            assert_same_floats(self, np.asarray(got), expected)
        else:
            self.assertIsInstance(got, pa.Array if form == "Array" else pa.ChunkedArray)
            self.assertEqual(got.type, pa.float32() if result_dtype(keywords) == np.float32 else pa.float64())
            assert_same_floats(self, null_as_nan(got.to_pylist()), expected)


class Streams(unittest.TestCase):
    @SETTINGS
    @given(st.data())
    def test_a_stream_fed_in_any_blocks_gives_the_whole_series_values(self, data):
        count = data.draw(lengths(), label="bars")
        raw = data.draw(series_values(count), label="values")[0]
        name, _, _, keywords = data.draw(options(), label="options")
        period, predict = data.draw(PERIODS), data.draw(PREDICTS) if name == "voss" else None
        warm_up = keywords.get("warm_up", "nan")
        stream = vossfilters.VossStream(period, predict, warm_up=warm_up) if name == "voss" else \
            vossfilters.WideBandPassStream(period, warm_up=warm_up)
        cuts = sorted(data.draw(st.lists(st.integers(0, count), max_size=4), label="blocks"))
        got = []
        for first, end in zip([0] + cuts, cuts + [count]):
            block = raw[first:end]
            if data.draw(st.booleans()):
                got.extend(stream.update(value) for value in block.tolist())
            else:
                got.extend(np.asarray(stream.update_many(block)).tolist())
        assert_same_floats(self, np.array(got, np.float64), one_series(name, raw, period, predict,
                                                                       {"warm_up": warm_up}))


if __name__ == "__main__":
    unittest.main()
