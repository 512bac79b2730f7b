"""Missing values: NaN before the first valid value is skipped, the warm-up
after it is NaN or the library's zeros, a NaN later on propagates; the values
after the warm-up are bit for bit those of the C function on the valid part.

    python3 -m unittest -v test_missing_data     (see support.py for the set-up)
"""
import unittest

import numpy as np
import pandas as pd

import vossfilters
from support import assert_same_floats, library, random_walk

FILTERS = {
    # name: (package call, raw call on the valid part, lookback)
    "band-pass 20": (lambda data, **o: vossfilters.wide_band_pass(data, period=20, **o),
                     lambda lib, part: lib.raw_wide_band_pass(part, 20), 5),
    "voss 20, 1": (lambda data, **o: vossfilters.voss(data, period=20, predict=1, **o),
                   lambda lib, part: lib.raw_voss(part, 20, 1), 8),
    "voss 10, 3": (lambda data, **o: vossfilters.voss(data, period=10, predict=3, **o),
                   lambda lib, part: lib.raw_voss(part, 10, 3), 14),
    "voss 40, 0": (lambda data, **o: vossfilters.voss(data, period=40, predict=0, **o),
                   lambda lib, part: lib.raw_voss(part, 40, 0), 5),
}


def setUpModule():
    library()


class LeadingMissingValues(unittest.TestCase):
    def check(self, result, prices, lead, name):
        """`result` of filter `name` on `prices`, whose first `lead` values are missing."""
        _, raw, lookback = FILTERS[name]
        exact = raw(vossfilters.library(), np.asarray(prices, dtype=np.float64)[lead:])
        values = np.asarray(result)
        self.assertTrue(np.isnan(values[:lead + lookback]).all(), "NaN before the first valid value + warm-up")
        assert_same_floats(self, values[lead + lookback:], exact[lookback:])

    def test_the_filter_starts_at_the_first_valid_value(self):
        walk = random_walk(300, 7)
        # (leading missing values, how they are given)
        for lead in (0, 1, 4, 7, 120, 290, 299, 300):
            for name, (call, raw, lookback) in FILTERS.items():
                with self.subTest(lead=lead, filter=name):
                    prices = walk.copy()
                    prices[:lead] = np.nan
                    self.check(call(prices), prices, lead, name)
                    self.check(call(prices.astype(np.float32)), prices, lead, name)
                    nullable = pd.Series(pd.array([None] * lead + list(walk[lead:]), dtype="Float64"))
                    self.check(call(nullable), prices, lead, name)

    def test_integer_series_with_missing_values(self):
        steps = np.random.default_rng(8).integers(-3, 4, size=200).cumsum() + 1000
        series = pd.Series(pd.array([None] * 13 + list(steps[13:]), dtype="Int64"))
        prices = steps.astype(np.float64)
        prices[:13] = np.nan
        for name, (call, _, _) in FILTERS.items():
            with self.subTest(filter=name):
                self.check(call(series), prices, 13, name)

    def test_warm_up_zero_gives_the_librarys_own_values_after_the_missing_ones(self):
        walk = random_walk(100, 9)
        for lead in (0, 3, 60, 99):
            for name, (call, raw, lookback) in FILTERS.items():
                with self.subTest(lead=lead, filter=name):
                    prices = walk.copy()
                    prices[:lead] = np.nan
                    result = call(prices, warm_up="zero")
                    self.assertTrue(np.isnan(result[:lead]).all())
                    # the exact +0.0s of the warm-up included
                    assert_same_floats(self, result[lead:], raw(vossfilters.library(), walk[lead:]))

    def test_each_column_and_lane_starts_at_its_own_first_value(self):
        # Late listings: every symbol starts on another bar.
        walk = np.stack([random_walk(400, seed) for seed in range(6)])
        leads = [0, 1, 5, 33, 399, 400]
        for row, lead in enumerate(leads):
            walk[row, :lead] = np.nan
        frame = pd.DataFrame(walk.T, columns=[f"S{k}" for k in range(6)])
        for name, (call, _, _) in FILTERS.items():
            with self.subTest(filter=name):
                by_rows = call(walk)  # axis -1
                by_columns = call(walk.T, axis=0)
                result_frame = call(frame)
                for row, lead in enumerate(leads):
                    self.check(by_rows[row], walk[row], lead, name)
                    self.check(by_columns[:, row], walk[row], lead, name)
                    self.check(result_frame.iloc[:, row], walk[row], lead, name)


class MissingValuesInside(unittest.TestCase):
    def test_a_nan_after_the_start_makes_every_later_value_nan(self):
        walk = random_walk(300, 10)
        for name, (call, _, lookback) in FILTERS.items():
            for gap in (lookback + 1, 150, 299):
                with self.subTest(filter=name, gap=gap):
                    holed = walk.copy()
                    holed[gap] = np.nan
                    result = call(holed)
                    assert_same_floats(self, result[:gap], call(walk)[:gap])
                    self.assertTrue(np.isnan(result[gap:]).all())

    def test_the_documented_recipes(self):
        # From docs/python.md: fill the gaps, or filter each unbroken stretch.
        walk = random_walk(400, 11)
        prices = pd.Series(walk, index=pd.date_range("2020-01-01", periods=400, freq="B"), name="close")
        prices.iloc[:10] = np.nan
        prices.iloc[[150, 151, 300]] = np.nan

        filled = vossfilters.voss(prices.ffill(), period=20, predict=1)
        self.assertEqual(int(filled.isna().sum()), 10 + 8)
        assert_same_floats(self, filled.to_numpy()[18:],
                           vossfilters.library().raw_voss(prices.ffill().to_numpy()[10:], 20, 1)[8:])

        stretch = prices.isna().cumsum()
        pieces = prices.groupby(stretch).transform(lambda part: vossfilters.voss(part, period=20, predict=1))
        self.assertTrue(pieces.index.equals(prices.index))
        for start, stop in [(10, 150), (152, 300), (301, 400)]:
            expected = vossfilters.library().raw_voss(walk[start:stop], 20, 1)
            self.assertTrue(np.isnan(pieces.to_numpy()[start:start + 8]).all())
            assert_same_floats(self, pieces.to_numpy()[start + 8:stop], expected[8:])


if __name__ == "__main__":
    unittest.main()
