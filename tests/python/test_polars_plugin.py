"""The polars plugin (the vossfilters-polars wheel) under every way polars
runs an expression: with_columns and select, per group with .over, in
group_by().agg, over a long table with by= (one key or several, of any
type, sorted or interleaved, null keys), eager, lazy and in the streaming
engine, on Float64, Float32 and integer columns with nulls and NaN. Each
group's values must be, bit for bit, those of vossfilters.voss (or
wide_band_pass) on that group's own Series, null where it gives null.

Hypothesis draws the frames (a fixed seed and a bounded number of examples
in CI; VOSSFILTERS_HYPOTHESIS_PROFILE=long for a longer random run, as in
test_properties).

    python3 -m unittest -v test_polars_plugin    (with vossfilters-polars installed)

Skipped where the plugin (or polars, or Hypothesis) is not installed,
unless VOSSFILTERS_REQUIRE_PLUGIN=1 (CI's venvs that have it) makes that a
failure.
"""
import datetime
import os
import unittest

import numpy as np

import vossfilters
from support import assert_same_floats, library

try:
    import polars as pl
    import vossfilters_polars
    from hypothesis import HealthCheck, given, settings
    from hypothesis import strategies as st

    import vossfilters.polars as vfp
except ImportError:
    if os.environ.get("VOSSFILTERS_REQUIRE_PLUGIN") == "1":
        raise
    raise unittest.SkipTest("the polars plugin (vossfilters-polars), polars or hypothesis is not installed")

PROFILE = os.environ.get("VOSSFILTERS_HYPOTHESIS_PROFILE", "ci")
SETTINGS = settings(
    max_examples=int(os.environ.get("VOSSFILTERS_HYPOTHESIS_EXAMPLES", 150 if PROFILE == "ci" else 3000)),
    derandomize=PROFILE == "ci",
    database=None,
    deadline=None,
    suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large, HealthCheck.filter_too_much],
)
POLARS = tuple(int(part) for part in pl.__version__.split(".")[:2])


def setUpModule():
    library()


def collect(frame, how):
    """`frame` (lazy) collected as `how` says."""
    if how == "eager":
        return frame.collect()
    if how == "streaming":  # the new streaming engine; before polars 1.23, the old one's flag
        return frame.collect(engine="streaming") if POLARS >= (1, 23) else frame.collect(streaming=True)
    return frame.collect(engine="in-memory") if POLARS >= (1, 23) else frame.collect()


def as_floats(series):
    """A result Series as float64 numpy, NaN for null, after checking that
    it holds no NaN of its own (every NaN of the library comes back null)."""
    test_nan = series.is_nan().sum() or 0
    assert test_nan == 0, f"{test_nan} NaN values where nulls belong"
    return series.cast(pl.Float64).to_numpy()


def reference(name, series, period, predict, keywords):
    """The package's call on one group's own polars Series."""
    if name == "voss":
        result = vossfilters.voss(series, period, predict, **keywords)
    else:
        result = vossfilters.wide_band_pass(series, period, **keywords)
    return result.cast(pl.Float64).to_numpy()


def expression(name, column, period, predict, keywords, by=None):
    extra = {} if by is None else {"by": by}
    if name == "voss":
        return vfp.voss(column, period, predict, **keywords, **extra)
    return vfp.wide_band_pass(column, period, **keywords, **extra)


VALUE_TYPES = ["Float64", "Float32", "Int64", "Int32", "UInt16"]


@st.composite
def frames(draw):
    """A long table: a `close` column of a drawn type with nulls and NaN
    (before a group's first value, inside it), and group keys (`k0`, `k1`)
    of a drawn type, the rows sorted by key or interleaved, some keys null.
    Returns (frame, key names, value type)."""
    rows = draw(st.one_of(st.integers(0, 40), st.integers(60, 400)), label="rows")
    groups = draw(st.integers(1, 8), label="groups")
    rng = np.random.default_rng(draw(st.integers(0, 2**32 - 1), label="seed"))
    codes = rng.integers(0, groups, rows)
    if draw(st.booleans(), label="sorted by key"):
        codes = np.sort(codes, kind="stable")
    values = 100 + np.cumsum(rng.normal(size=rows))
    kind = draw(st.sampled_from(VALUE_TYPES), label="value type")
    if kind.startswith(("Int", "UInt")):
        values = np.round(values * 10)
    missing = np.zeros(rows, bool)
    for group in range(groups):
        where = np.flatnonzero(codes == group)
        pattern = draw(st.sampled_from(["none", "none", "leading", "inside", "all"]))
        if where.size and pattern == "leading":
            missing[where[:draw(st.integers(0, where.size))]] = True
        elif where.size and pattern == "inside":
            missing[where[draw(st.integers(0, where.size - 1))]] = True
        elif pattern == "all":
            missing[where] = True
    nan = missing & (rng.random(rows) < 0.5) if kind.startswith("Float") else np.zeros(rows, bool)
    items = [None if m and not n else float("nan") if n else (int(v) if not kind.startswith("Float") else float(v))
             for v, m, n in zip(values, missing, nan)]
    close = pl.Series("close", items, dtype=getattr(pl, kind), strict=False)
    key_kind = draw(st.sampled_from(["Int64", "String", "Categorical", "Date", "UInt8", "Datetime", "Float64",
                                     "Boolean"]), label="key type")
    null_keys = rng.random(rows) < draw(st.sampled_from([0.0, 0.0, 0.1]), label="share of null keys")

    def keys(numbers):
        labels = [None if null else int(n) for n, null in zip(numbers, null_keys)]
        if key_kind == "String" or key_kind == "Categorical":
            labels = [None if n is None else f"symbol {n}" for n in labels]
            return pl.Series(labels, dtype=pl.String).cast(getattr(pl, key_kind))
        if key_kind == "Date":
            return pl.Series([None if n is None else datetime.date(2020, 1, 1) + datetime.timedelta(n)
                              for n in labels], dtype=pl.Date)
        if key_kind == "Datetime":  # nanoseconds: a range too wide for a table
            return pl.Series([None if n is None else datetime.datetime(2020, 1, 1) + datetime.timedelta(days=n)
                              for n in labels], dtype=pl.Datetime("ns"))
        if key_kind == "Float64":  # -0.0 and 0.0 one key, as polars groups them
            return pl.Series([None if n is None else (-0.0 if row % 2 else 0.0) if n == 0 else n / 4
                              for row, n in enumerate(labels)], dtype=pl.Float64)
        if key_kind == "Boolean":
            return pl.Series([None if n is None else n % 2 == 1 for n in labels], dtype=pl.Boolean)
        return pl.Series(labels, dtype=getattr(pl, key_kind))
    columns = {"close": close, "k0": keys(codes)}
    names = ["k0"]
    if draw(st.booleans(), label="two keys"):
        columns["k1"] = pl.Series(codes % 2, dtype=pl.Int8)  # coarser: the pair is the first key
        names.append("k1")
    return pl.DataFrame(columns), names, kind


@st.composite
def filters(draw):
    name = draw(st.sampled_from(["voss", "wide_band_pass"]))
    period = draw(st.integers(2, 40))
    predict = draw(st.integers(0, 4)) if name == "voss" else None
    keywords = {}
    if draw(st.booleans()):
        keywords["warm_up"] = draw(st.sampled_from(["nan", "zero"]))
    if draw(st.booleans()):
        keywords["dtype"] = draw(st.sampled_from([np.float32, np.float64]))
    return name, period, predict, keywords


def group_rows(frame, names, null_keys=True):
    """Each group's row numbers, in order; with `null_keys`, rows with a
    null key in none of them."""
    keyed = frame.with_row_index("row")
    keyed = keyed.drop_nulls(names) if null_keys else keyed
    return [np.asarray(part["row"]) for part in keyed.partition_by(names, maintain_order=True)]


class Plugin(unittest.TestCase):
    def assert_groups(self, frame, names, result, drawn, null_keys=True):
        """`result` holds each group's own call; with `null_keys`, rows
        with a null key have no group and give null."""
        name, period, predict, keywords = drawn
        self.assertEqual(result.dtype, pl.Float32 if keywords.get("dtype") is np.float32 else pl.Float64)
        self.assertEqual(len(result), len(frame))
        got = as_floats(result)
        covered = np.zeros(len(frame), bool)
        for rows in group_rows(frame, names, null_keys):
            expected = reference(name, frame["close"].gather(rows), period, predict, keywords)
            assert_same_floats(self, got[rows], expected)
            covered[rows] = True
        if null_keys:
            self.assertTrue(np.isnan(got[~covered]).all(), "rows with a null key must give null")

    @SETTINGS
    @given(frames(), filters(), st.sampled_from(["eager", "lazy", "streaming"]))
    def test_over_gives_each_groups_own_call(self, drawn_frame, drawn, how):
        frame, names, _ = drawn_frame
        made = expression(drawn[0], pl.col("close"), drawn[1], drawn[2], drawn[3]).over(names).alias("out")
        result = frame.with_columns(made) if how == "eager" else collect(frame.lazy().with_columns(made), how)
        # .over takes a null key as a key like any other.
        self.assert_groups(frame, names, result["out"], drawn, null_keys=False)

    @SETTINGS
    @given(frames(), filters(), st.sampled_from(["eager", "lazy", "streaming"]), st.booleans())
    def test_by_gives_each_groups_own_call(self, drawn_frame, drawn, how, as_expressions):
        frame, names, _ = drawn_frame
        by = [pl.col(key) for key in names] if as_expressions else (names[0] if len(names) == 1 else names)
        made = expression(drawn[0], pl.col("close"), drawn[1], drawn[2], drawn[3], by=by).alias("out")
        result = frame.with_columns(made) if how == "eager" else collect(frame.lazy().with_columns(made), how)
        self.assert_groups(frame, names, result["out"], drawn)

    @SETTINGS
    @given(frames(), filters(), st.sampled_from(["eager", "lazy", "streaming"]))
    def test_group_by_agg_gives_each_groups_own_call(self, drawn_frame, drawn, how):
        frame, names, _ = drawn_frame
        made = expression(drawn[0], pl.col("close"), drawn[1], drawn[2], drawn[3]).alias("out")
        plan = frame.lazy().drop_nulls(names).group_by(names, maintain_order=True).agg(made)
        result = collect(plan, "lazy" if how == "eager" else how)
        rows = group_rows(frame, names)
        self.assertEqual(len(result), len(rows))
        for position, group in enumerate(rows):
            keys = {key: frame[key][int(group[0])] for key in names}
            match = result.filter(pl.all_horizontal([pl.col(key) == value for key, value in keys.items()]))
            self.assertEqual(len(match), 1)
            got = match["out"][0]
            expected = reference(drawn[0], frame["close"].gather(group), drawn[1], drawn[2], drawn[3])
            assert_same_floats(self, as_floats(got), expected)

    @SETTINGS
    @given(frames(), filters())
    def test_a_whole_column_is_the_one_series_call(self, drawn_frame, drawn):
        frame, _, _ = drawn_frame
        made = expression(drawn[0], "close", drawn[1], drawn[2], drawn[3])
        for how, result in [("select", frame.select(made)["close"]),
                            ("streaming", collect(frame.lazy().select(made), "streaming")["close"])]:
            with self.subTest(how):
                expected = reference(drawn[0], frame["close"], drawn[1], drawn[2], drawn[3])
                assert_same_floats(self, as_floats(result), expected)


class LongTables(unittest.TestCase):
    """Tables long enough that by= shares the groups out among threads (in
    parts of 2**15 rows or more): each part's groups, and the rows between
    parts, must still be each group's own call."""

    def test_by_on_tables_in_parts(self):
        rng = np.random.default_rng(7)
        rows, groups = 300_000, 700
        codes = rng.integers(0, groups, rows)
        close = 100 + np.cumsum(rng.normal(size=rows))
        close[rng.random(rows) < 0.001] = np.nan  # a few groups go null from there on
        for name, order in [("interleaved", np.arange(rows)), ("sorted by key", np.argsort(codes, kind="stable"))]:
            for keys in (pl.Series(codes[order]), pl.Series([f"s{c}" for c in codes[order]])):
                keys = keys.set(pl.Series(rng.random(rows) < 0.001), None)  # some null keys
                frame = pl.DataFrame({"close": pl.Series(close[order], nan_to_null=True), "k0": keys})
                drawn = ("voss", 20, 2, {})
                with self.subTest(name, keys=str(keys.dtype)):
                    result = frame.with_columns(vfp.voss("close", 20, 2, by="k0").alias("out"))["out"]
                    Plugin.assert_groups(self, frame, ["k0"], result, drawn)
                # The same frame in chunks (as a streaming engine's morsels
                # come), read chunk by chunk, eager and in the streaming engine.
                chunked = pl.concat([frame[start:start + 70_000] for start in range(0, rows, 70_000)], rechunk=False)
                self.assertGreater(chunked["k0"].n_chunks(), 1)
                made = vfp.voss("close", 20, 2, by="k0").alias("out")
                for how, result in [("chunks", chunked.with_columns(made)),
                                    ("streaming", collect(chunked.lazy().with_columns(made), "streaming"))]:
                    with self.subTest(name, keys=str(keys.dtype), frame=how):
                        Plugin.assert_groups(self, frame, ["k0"], result["out"], drawn)
                # Two keys: each pair of values a group (the first key split in three).
                frame = frame.with_columns(pl.Series("k1", (codes[order] * 7 + np.arange(rows) // 1000) % 3))
                with self.subTest(name, keys=f"{keys.dtype} and Int64"):
                    result = frame.with_columns(vfp.voss("close", 20, 2, by=["k0", "k1"]).alias("out"))["out"]
                    Plugin.assert_groups(self, frame, ["k0", "k1"], result, drawn)


class Errors(unittest.TestCase):
    def test_columns_that_are_not_numbers_are_refused_when_the_plan_is_made(self):
        frame = pl.DataFrame({"close": ["a", "b"], "flag": [True, False], "symbol": ["x", "y"]})
        for column in ("close", "flag"):
            for made in (vfp.voss(column, 20, 1), vfp.wide_band_pass(pl.col(column), 20, by="symbol")):
                with self.subTest(column), self.assertRaisesRegex(
                        pl.exceptions.PolarsError, f'column "{column}" is .*Float32, Float64 and integer'):
                    frame.lazy().select(made).collect_schema()

    def test_a_series_that_is_not_numbers_is_refused_when_the_expression_is_made(self):
        for series in (pl.Series("s", ["a"]), pl.Series("b", [True])):
            with self.subTest(series.dtype), self.assertRaisesRegex(TypeError, "Float32, Float64 and integer"):
                vfp.voss(series, 20, 1)
        values = pl.Series("close", np.arange(60.0) % 7)  # numbers: the Series filtered as a column
        got = pl.select(vfp.voss(values, 5, 1)).to_series()
        assert_same_floats(self, as_floats(got), reference("voss", values, 5, 1, {}))

    def test_keys_of_another_length_are_refused(self):
        frame = pl.DataFrame({"close": [1.0, 2.0, 3.0]})
        with self.assertRaisesRegex(pl.exceptions.PolarsError, "by= key|length|shape"):
            frame.select(vfp.voss("close", 20, 1, by=pl.Series("s", ["a", "b"])))

    def test_by_takes_names_and_expressions_only(self):
        with self.assertRaisesRegex(TypeError, "by must be a column name"):
            vfp.voss("close", 20, 1, by=3)
        with self.assertRaisesRegex(TypeError, "by must be a column name"):
            vfp.voss("close", 20, 1, by=[])

    def test_the_plugin_is_the_one_installed(self):
        self.assertEqual(vfp.plugin_path(), str(vossfilters_polars.PLUGIN_PATH))


if __name__ == "__main__":
    unittest.main()
