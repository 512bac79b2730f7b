"""Threads: columns and lanes filtered on several threads give exactly the
values of one thread, and so do calls from several threads of the caller.

    python3 -m unittest -v test_threads     (see support.py for the set-up)
"""
import threading
import unittest
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pandas as pd

import vossfilters
from support import assert_same_floats, library, random_walk


def setUpModule():
    library()


class Workers(unittest.TestCase):
    def setUp(self):
        # 37 series of 20,000 bars, each listed on another bar.
        self.lanes = np.stack([random_walk(20_000, seed) for seed in range(37)])
        for row in range(37):
            self.lanes[row, :row * 97] = np.nan
        self.lanes[5, 10_000] = np.nan  # and one gap

    def test_any_number_of_workers_gives_the_single_thread_values(self):
        frame = pd.DataFrame(self.lanes.T, columns=[f"S{k}" for k in range(37)])
        calls = {
            "band-pass": lambda data, **o: vossfilters.wide_band_pass(data, period=14, **o),
            "voss": lambda data, **o: vossfilters.voss(data, period=20, predict=3, **o),
        }
        for name, call in calls.items():
            single_rows = call(self.lanes)
            single_frame = call(frame)
            for row in (0, 5, 36):
                assert_same_floats(self, single_rows[row], call(self.lanes[row]))
            for workers in (2, 4, 7, 64):
                with self.subTest(filter=name, workers=workers):
                    assert_same_floats(self, call(self.lanes, workers=workers), single_rows)
                    assert_same_floats(self, call(self.lanes.T, axis=0, workers=workers), single_rows.T)
                    pd.testing.assert_frame_equal(call(frame, workers=workers), single_frame, check_exact=True)
                    assert_same_floats(self, call(frame, workers=workers, warm_up="zero").to_numpy().T,
                                       call(self.lanes, warm_up="zero"))

    def test_calls_from_many_caller_threads_at_once(self):
        expected = [vossfilters.voss(lane, period=20, predict=2) for lane in self.lanes]
        barrier = threading.Barrier(8)

        def work(row):
            if row < 8:
                barrier.wait()
            return vossfilters.voss(self.lanes[row], period=20, predict=2)

        with ThreadPoolExecutor(max_workers=8) as pool:
            results = list(pool.map(work, range(len(self.lanes))))
        for row, result in enumerate(results):
            assert_same_floats(self, result, expected[row])


if __name__ == "__main__":
    unittest.main()
