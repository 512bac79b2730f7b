"""Streams bar by bar: any split of a series into single values and blocks
gives exactly the batch function's values, NaN and warm-up policies included;
peek, copy, reset, count and ready; pickling and saved bytes; the batch
functions' argument errors.

    python3 -m unittest -v test_streams     (see support.py for the set-up)
"""
import gc
import pickle
import unittest

import numpy as np
import pandas as pd

import vossfilters
from support import assert_same_floats, library, random_walk

# (stream factory, batch function) for each kind of stream.
KINDS = {
    "band-pass 20": (lambda **o: vossfilters.WideBandPassStream(20, **o),
                     lambda x, **o: vossfilters.wide_band_pass(x, 20, **o)),
    "voss 20, 1": (lambda **o: vossfilters.VossStream(20, 1, **o),
                   lambda x, **o: vossfilters.voss(x, 20, 1, **o)),
    "voss 14, 3": (lambda **o: vossfilters.VossStream(14, 3, **o),
                   lambda x, **o: vossfilters.voss(x, 14, 3, **o)),
    "voss 30, 10": (lambda **o: vossfilters.VossStream(30, 10, **o),
                    lambda x, **o: vossfilters.voss(x, 30, 10, **o)),
    "voss 40, 0": (lambda **o: vossfilters.VossStream(40, 0, **o),
                   lambda x, **o: vossfilters.voss(x, 40, 0, **o)),
}


def setUpModule():
    library()


def series_with_gaps(seed):
    """A walk with leading missing values, and one NaN later on."""
    prices = random_walk(300, seed)
    prices[:7] = np.nan
    prices[250] = np.nan
    return prices


def split_feed(stream, prices, rng):
    """Feeds `prices` in random pieces: single updates and blocks of 0 to 40."""
    out = []
    at = 0
    while at < len(prices):
        if rng.random() < 0.5:
            out.append(np.array([stream.update(prices[at])]))
            at += 1
        else:
            n = int(rng.integers(0, 40))
            out.append(stream.update_many(prices[at:at + n]))
            at += n
    return np.concatenate(out)


class AnySplitGivesTheBatchValues(unittest.TestCase):
    def test_random_splits(self):
        rng = np.random.default_rng(5)
        for name, (make, batch) in KINDS.items():
            for warm_up in ("nan", "zero"):
                for seed in range(3):
                    with self.subTest(name=name, warm_up=warm_up, seed=seed):
                        prices = series_with_gaps(seed)
                        expected = batch(prices, warm_up=warm_up)
                        assert_same_floats(self, split_feed(make(warm_up=warm_up), prices, rng), expected)

    def test_value_by_value_with_none_and_peeks(self):
        make, batch = KINDS["voss 20, 1"]
        prices = series_with_gaps(11)
        stream = make()
        values = [None, None] + list(prices[2:])
        out = []
        for value in values:
            forming = stream.peek(value)
            out.append(stream.update(value))
            self.assertTrue(np.isnan(forming) and np.isnan(out[-1]) or forming == out[-1])
        assert_same_floats(self, np.array(out), batch(prices))

    def test_numpy_scalars_and_ints(self):
        make, batch = KINDS["voss 14, 3"]
        prices = np.round(random_walk(80, 3))
        stream = make()
        out = [stream.update(v) for v in prices.astype(np.float32)[:30]]
        out += [stream.update(int(v)) for v in prices[30:60]]
        out += [stream.update(np.float64(v)) for v in prices[60:]]
        assert_same_floats(self, np.array(out), batch(prices))


class StreamState(unittest.TestCase):
    def test_count_ready_copy_reset(self):
        prices = random_walk(60, 2)
        stream = vossfilters.VossStream(20, 1)
        self.assertEqual((stream.count, stream.ready, stream.lookback), (0, False, 8))
        stream.update_many([np.nan, np.nan])
        self.assertEqual((stream.count, stream.ready), (2, False))
        stream.update_many(prices[:8])
        self.assertEqual((stream.count, stream.ready), (10, False))
        self.assertFalse(np.isnan(stream.update(prices[8])))
        self.assertEqual((stream.count, stream.ready), (11, True))
        twin = stream.copy()
        later = stream.update_many(prices[9:])
        assert_same_floats(self, twin.update_many(prices[9:]), later)
        stream.reset()
        self.assertEqual((stream.count, stream.ready), (0, False))
        assert_same_floats(self, stream.update_many(prices), vossfilters.voss(prices, 20, 1))

    def test_update_held_alone(self):
        # A loop that keeps only the bound update: the C stream lives on.
        prices = random_walk(50, 6)
        update = vossfilters.VossStream(20, 1).update
        gc.collect()
        out = [update(x) for x in prices[:10]] + [update(np.float32(x)) for x in prices[10:]]
        assert_same_floats(self, np.array(out), vossfilters.voss(prices, 20, 1))

    def test_pickle_and_saved_bytes(self):
        prices = series_with_gaps(4)
        expected = vossfilters.voss(prices, 30, 10)
        stream = vossfilters.VossStream(30, 10)
        first = stream.update_many(prices[:100])
        thawed = pickle.loads(pickle.dumps(stream))
        self.assertEqual((thawed.count, thawed.ready), (stream.count, stream.ready))
        assert_same_floats(self, np.concatenate([first, thawed.update_many(prices[100:])]), expected)
        # The bytes alone, as a C or JavaScript host saves them.
        again = vossfilters.restore_stream(stream.save())
        self.assertIsInstance(again, vossfilters.VossStream)
        assert_same_floats(self, again.update_many(prices[100:]), expected[100:])
        broken = bytearray(stream.save())
        broken[20] ^= 1
        with self.assertRaisesRegex(ValueError, "truncated, altered or inconsistent"):
            vossfilters.restore_stream(bytes(broken))
        with self.assertRaisesRegex(ValueError, "not a saved stream"):
            vossfilters.restore_stream(b"x" * 80)
        with self.assertRaises(TypeError):
            vossfilters.restore_stream("VFST")


class ArgumentsAsTheBatchFunctions(unittest.TestCase):
    def test_same_errors_named_for_the_stream(self):
        cases = [
            (lambda: vossfilters.VossStream(1, 1), lambda: vossfilters.voss([1.0], 1, 1)),
            (lambda: vossfilters.VossStream(20, -1), lambda: vossfilters.voss([1.0], 20, -1)),
            (lambda: vossfilters.VossStream(20, 2**31), lambda: vossfilters.voss([1.0], 20, 2**31)),
            (lambda: vossfilters.WideBandPassStream(0), lambda: vossfilters.wide_band_pass([1.0], 0)),
            (lambda: vossfilters.WideBandPassStream(20.5), lambda: vossfilters.wide_band_pass([1.0], 20.5)),
            (lambda: vossfilters.WideBandPassStream(True), lambda: vossfilters.wide_band_pass([1.0], True)),
            (lambda: vossfilters.VossStream(20.5, 1), lambda: vossfilters.voss([1.0], 20.5, 1)),
            (lambda: vossfilters.VossStream(20, "1"), lambda: vossfilters.voss([1.0], 20, "1")),
            (lambda: vossfilters.VossStream(20, 1, warm_up="none"),
             lambda: vossfilters.voss([1.0], 20, 1, warm_up="none")),
        ]
        for stream_call, batch_call in cases:
            with self.assertRaises(Exception) as batch_error:
                batch_call()
            with self.assertRaises(type(batch_error.exception)) as stream_error:
                stream_call()
            stream_text, batch_text = str(stream_error.exception), str(batch_error.exception)
            with self.subTest(stream_text):
                # Every error names the stream; the batch functions point to
                # their raw calls, which a stream does not have.
                self.assertNotIn("raw", stream_text)
                name = type(stream_error.exception).__name__
                self.assertRegex(stream_text, r"^(VossStream|WideBandPassStream): ", name)
                self.assertEqual(stream_text.split(": ", 1)[1], batch_text.split("; Library.raw_")[0])

    def test_update_many_takes_what_the_batch_functions_take(self):
        prices = np.round(random_walk(40, 6), 2)
        expected = vossfilters.voss(prices[3:], 20, 1)
        blocks = {
            "Float64": pd.Series(prices, dtype="Float64"),
            "Float64 with NA": pd.Series([None] * 3 + list(prices[3:]), dtype="Float64"),
            "Int64 with NA": pd.Series([None] * 3 + list(np.round(prices[3:] * 100)), dtype="Int64"),
            "list with None": [None, None, None] + list(prices[3:]),
            "pandas array": pd.array([pd.NA] * 3 + list(prices[3:]), dtype="Float64"),
        }
        for name, block in blocks.items():
            with self.subTest(name):
                batch = vossfilters.voss(block if not isinstance(block, list) else pd.Series(block, dtype=float),
                                         20, 1)
                stream = vossfilters.VossStream(20, 1)
                assert_same_floats(self, stream.update_many(block), np.asarray(batch))
                self.assertEqual(stream.count, 40)
        assert_same_floats(self, vossfilters.VossStream(20, 1).update_many(blocks["list with None"])[3:], expected)

    def test_values_must_be_real(self):
        stream = vossfilters.VossStream(20, 1)
        for bad in ("1.5", b"1", True):
            with self.subTest(bad=bad), self.assertRaises(TypeError):
                stream.update(bad)
        with self.assertRaises(TypeError):
            stream.update_many(["a", "b"])
        with self.assertRaises(ValueError):
            stream.update_many(np.zeros((2, 2)))
        self.assertEqual(stream.count, 0)


if __name__ == "__main__":
    unittest.main()
