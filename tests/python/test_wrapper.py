"""The package's functions and raw calls against the shared library they
load: worked examples, accepted inputs, refused arguments, finding the
library, pickling.

    python3 -m unittest -v test_wrapper     (see support.py for the set-up)
"""
import multiprocessing
import os
import pickle
import shutil
import subprocess
import sys
import tempfile
import unittest

import numpy as np
import pandas as pd

import vossfilters
from support import LIBRARY, SOURCE_DIR, assert_same_floats, library, random_walk

AxisError = getattr(np, "exceptions", np).AxisError

# Six-decimal values from the worked examples of the filters' definition.
RAMP = list(range(12))
RAMP_BAND_PASS = [0, 0, 0, 0, 0, 0.075610, 0.213990, 0.397363, 0.605054, 0.815663, 1.009134, 1.168539]
SAWTOOTH = [0, 1, 2, 3, 4, 5, 6] * 2 + [0, 1, 2, 3, 4, 5]
SAWTOOTH_VOSS = [0] * 8 + [-0.567071, -0.243956, -0.111318, 0.097385, 0.293738, 0.674407, 0.135270]


def setUpModule():
    library()


class WorkedExamples(unittest.TestCase):
    CASES = [
        # (name, raw call, package call, length, expected, warm-up)
        ("band-pass of a ramp", lambda lib: lib.raw_wide_band_pass(RAMP, 20),
         lambda **options: vossfilters.wide_band_pass(RAMP, period=20, **options), 12, RAMP_BAND_PASS, 5),
        ("voss of a sawtooth", lambda lib: lib.raw_voss(SAWTOOTH, 20, 1),
         lambda **options: vossfilters.voss(SAWTOOTH, period=20, predict=1, **options), 20, SAWTOOTH_VOSS, 8),
    ]

    def test_raw_calls_and_the_package_give_the_same_values(self):
        for name, raw, call, length, expected, warm_up in self.CASES:
            with self.subTest(name):
                exact = raw(vossfilters.library())
                self.assertEqual((exact.dtype, exact.shape), (np.float32, (length,)))
                np.testing.assert_allclose(exact[:len(expected)], expected, rtol=0, atol=5e-7)
                self.assertFalse(np.signbit(exact[:warm_up]).any() or exact[:warm_up].any())  # +0.0

                default = call()
                self.assertEqual(default.dtype, np.float64)
                self.assertTrue(np.isnan(default[:warm_up]).all())
                assert_same_floats(self, default[warm_up:], exact[warm_up:])
                assert_same_floats(self, call(warm_up="zero"), exact)
                as_float32 = call(warm_up="zero", dtype=np.float32)
                self.assertEqual(as_float32.dtype, np.float32)
                assert_same_floats(self, as_float32, exact)

    def test_lookback_counts_the_warm_up(self):
        for predict, expected in [(0, 5), (1, 8), (2, 11), (3, 14)]:
            with self.subTest(predict=predict):
                self.assertEqual(vossfilters.voss_lookback(period=20, predict=predict), expected)
                walk = random_walk(40, predict)
                result = vossfilters.voss(walk, period=20, predict=predict)
                self.assertEqual(int(np.isnan(result).sum()), expected)
        self.assertEqual(vossfilters.wide_band_pass_lookback(period=20), 5)

    def test_raw_calls_keep_the_c_functions_own_results_for_any_argument(self):
        lib = vossfilters.library()
        walk = random_walk(64, 3)
        zero_period = lib.raw_wide_band_pass(walk, 0)
        np.testing.assert_array_equal(zero_period[:5], 0)
        self.assertTrue(np.isnan(zero_period[5:]).all())
        np.testing.assert_array_equal(lib.raw_wide_band_pass(walk, -20), lib.raw_wide_band_pass(walk, 20))
        np.testing.assert_array_equal(lib.raw_voss(walk, 20, -1), np.zeros(64, np.float32))
        for period, predict in [(2**31 - 1, 2**31 - 1), (-(2**31), -(2**31))]:
            self.assertEqual(lib.raw_voss(walk, period, predict).shape, (64,))
        self.assertEqual(lib.raw_wide_band_pass([], 20).shape, (0,))
        self.assertEqual(lib.raw_voss(np.empty(0), 20, 1).dtype, np.float32)


class Inputs(unittest.TestCase):
    def test_every_accepted_form_gives_the_same_bits_and_is_left_unchanged(self):
        walk = random_walk(200, 1).astype(np.float32)
        expected_band_pass = vossfilters.wide_band_pass(walk, 20)
        expected_voss = vossfilters.voss(walk, 20, 2)
        wide = np.repeat(walk, 2)  # walk is every other element of it
        read_only = walk.copy()
        read_only.flags.writeable = False
        forms = {
            "list of floats": walk.tolist(),
            "tuple": tuple(walk.tolist()),
            "float64 array": walk.astype(np.float64),
            "strided view": wide[::2],
            "negative-stride view": walk[::-1].copy()[::-1],
            "big-endian float32": walk.astype(">f4"),
            "read-only float32": read_only,
            "long double": walk.astype(np.longdouble),
        }
        for name, series in forms.items():
            with self.subTest(name):
                before = np.array(series, copy=True)
                band_pass = vossfilters.wide_band_pass(series, 20)
                predictor = vossfilters.voss(series, np.int64(20), np.int8(2))
                assert_same_floats(self, band_pass, expected_band_pass)
                assert_same_floats(self, predictor, expected_voss)
                np.testing.assert_array_equal(np.asarray(series), before)  # caller's data untouched
                if isinstance(series, np.ndarray):
                    self.assertFalse(np.shares_memory(band_pass, series))
                lib = vossfilters.library()
                assert_same_floats(self, lib.raw_voss(series, 20, 2)[11:], expected_voss[11:])

    def test_integer_series_are_taken_as_numbers(self):
        for dtype in (np.int64, np.int32, np.uint8, np.int16):
            with self.subTest(dtype=dtype.__name__):
                assert_same_floats(self, vossfilters.wide_band_pass(np.arange(12, dtype=dtype), 20),
                                   vossfilters.wide_band_pass(RAMP, 20))
                assert_same_floats(self, vossfilters.voss(np.array(SAWTOOTH, dtype=dtype), 20, 1),
                                   vossfilters.voss(SAWTOOTH, 20, 1))

    def test_a_float32_series_is_not_modified_by_either_filter(self):
        # The library reads the caller's own buffer here, with no copy in between.
        walk = random_walk(300, 2).astype(np.float32)
        walk[:4] = np.nan
        before = walk.copy()
        vossfilters.wide_band_pass(walk, 10, dtype=np.float32)
        vossfilters.voss(walk, 10, 3, warm_up="zero")
        vossfilters.library().raw_voss(walk, 10, 3)
        np.testing.assert_array_equal(walk, before)


class Rejections(unittest.TestCase):
    def test_invalid_arguments_raise_before_the_library_is_called(self):
        walk = random_walk(50, 4)
        band_pass = vossfilters.wide_band_pass
        voss = vossfilters.voss
        raw = vossfilters.library()
        frame = pd.DataFrame({"close": walk, "ticker": ["X"] * 50})
        cases = [
            # (call, exception, words in the message)
            (lambda: band_pass(np.float64(3.0), 20), ValueError, "at least one dimension"),
            (lambda: band_pass("1 2 3", 20), TypeError, "real numbers"),
            (lambda: band_pass(["1", "2"], 20), TypeError, "real numbers"),
            (lambda: band_pass(walk.astype(complex), 20), TypeError, "real numbers"),
            (lambda: band_pass([1.0, None, 2.0], 20), TypeError, "dtype object (convert it first"),
            (lambda: band_pass(walk > 100, 20), TypeError, "real numbers"),
            (lambda: voss(None, 20, 1), TypeError, "series must be an array or a sequence of real numbers, got None"),
            (lambda: band_pass(walk.astype("datetime64[s]"), 20), TypeError, "real numbers"),
            # object in pandas 1 and 2, str (the new default string dtype) in pandas 3
            (lambda: band_pass(pd.Series(["1.5", "2"]), 20), TypeError,
             f"dtype {pd.Series(['1.5']).dtype} (convert it first"),
            (lambda: band_pass(pd.Series([True, False]), 20), TypeError, "dtype bool"),
            (lambda: band_pass(pd.Series(pd.array([True, None], dtype="boolean")), 20), TypeError, "boolean"),
            (lambda: band_pass(pd.Series(pd.Categorical([1.0, 2.0])), 20), TypeError, "category"),
            (lambda: band_pass(pd.Series(pd.date_range("2024", periods=3)), 20), TypeError, "datetime64"),
            (lambda: band_pass(frame, 20), TypeError, "column 'ticker' must hold real numbers"),
            (lambda: band_pass(walk, 20.0), TypeError, "period must be an integer"),
            (lambda: band_pass(walk, np.float32(20)), TypeError, "period must be an integer"),
            (lambda: band_pass(walk, "20"), TypeError, "period must be an integer"),
            (lambda: band_pass(walk, True), TypeError, "period must be an integer"),
            (lambda: band_pass(walk, 2**31), ValueError, "period must fit in a 32-bit"),
            (lambda: voss(walk, -(2**31) - 1, 1), ValueError, "period must fit in a 32-bit"),
            (lambda: band_pass(walk, 1), ValueError, "period must be 2 or more"),
            (lambda: band_pass(walk, 0), ValueError, "raw_wide_band_pass"),
            (lambda: voss(walk, -20, 1), ValueError, "period must be 2 or more"),
            (lambda: voss(walk, 20, -1), ValueError, "predict must be 0 or more"),
            (lambda: vossfilters.voss_lookback(20, -2), ValueError, "predict must be 0 or more"),
            (lambda: vossfilters.wide_band_pass_lookback(1), ValueError, "period must be 2 or more"),
            (lambda: voss(walk, 20, 1.5), TypeError, "predict must be an integer"),
            (lambda: voss(walk, 20, None), TypeError, "predict must be an integer"),
            (lambda: voss(walk, 20, np.uint64(2**32)), ValueError, "predict must fit in a 32-bit"),
            (lambda: band_pass(walk, 20, warm_up="zeros"), ValueError, "warm_up must be 'nan' or 'zero'"),
            (lambda: band_pass(walk, 20, dtype=np.int32), ValueError, "dtype must be float64 or float32"),
            (lambda: band_pass(walk, 20, workers=0), ValueError, "workers must be 1 or more"),
            (lambda: band_pass(walk, 20, workers=2.0), TypeError, "workers must be an integer"),
            (lambda: band_pass(walk, 20, axis=1), AxisError, "axis 1 is out of bounds"),
            (lambda: band_pass(walk.reshape(5, 10), 20, axis=2), AxisError, "axis 2 is out of bounds"),
            (lambda: band_pass(walk.reshape(5, 10), 20, axis=-3), AxisError, "axis -3 is out of bounds"),
            (lambda: band_pass(walk.reshape(5, 10), 20, axis="index"), TypeError, "axis must be an integer"),
            (lambda: band_pass(frame[["close"]], 20, axis=2), AxisError, "axis=1 or 'columns'"),
            (lambda: band_pass(pd.Series(walk), 20, axis=1), AxisError, "axis must be 0 or 'index'"),
            (lambda: raw.raw_wide_band_pass(walk.reshape(5, 10), 20), ValueError, "one-dimensional"),
            (lambda: raw.raw_voss([[1.0, 2.0]], 20, 1), ValueError, "one-dimensional"),
            (lambda: raw.raw_voss(["1"], 20, 1), TypeError, "real numbers"),
            (lambda: raw.raw_voss(walk, 20, 2**31), ValueError, "predict must fit in a 32-bit"),
        ]
        for index, (call, exception, words) in enumerate(cases):
            with self.subTest(index=index, expected=words):
                with self.assertRaises(exception) as raised:
                    call()
                self.assertIn(words, str(raised.exception))

    def test_a_series_longer_than_int32_is_refused_without_copying_it(self):
        # 2**31 elements that take four bytes of memory: converting them first
        # would need 8 GiB, so the length must be checked before anything else.
        huge = np.lib.stride_tricks.as_strided(np.zeros(1, np.float32), shape=(2**31,), strides=(0,))
        lanes = np.lib.stride_tricks.as_strided(np.zeros(1, np.float32), shape=(2, 2**31), strides=(0, 0))
        calls = {
            "array": lambda: vossfilters.wide_band_pass(huge, 20),
            "lanes along the long axis": lambda: vossfilters.voss(lanes, 20, 1, axis=1),
            "Series": lambda: vossfilters.voss(pd.Series(huge, copy=False), 20, 1),
            "raw": lambda: vossfilters.library().raw_voss(huge, 20, 1),
        }
        for name, call in calls.items():
            with self.subTest(name):
                with self.assertRaises(ValueError) as raised:
                    call()
                self.assertIn("at most 2147483647", str(raised.exception))


def _filter_in_worker(lib, series):
    return lib.voss(series, period=20, predict=2)


class Pickling(unittest.TestCase):
    def test_a_library_pickles_as_its_file_and_works_in_another_process(self):
        lib = vossfilters.Library(LIBRARY)
        copy = pickle.loads(pickle.dumps(lib))
        self.assertIsNot(copy, lib)
        self.assertEqual(copy.path, lib.path)
        walk = random_walk(500, 5)
        expected = lib.voss(walk, period=20, predict=2)
        assert_same_floats(self, copy.voss(walk, period=20, predict=2), expected)
        with multiprocessing.get_context("spawn").Pool(2) as pool:
            for result in pool.starmap(_filter_in_worker, [(lib, walk), (copy, walk)]):
                assert_same_floats(self, result, expected)

    def test_a_pickled_library_whose_file_is_gone_fails_to_load(self):
        # Unpickled in a fresh process: this one still has the file mapped.
        with tempfile.TemporaryDirectory() as folder:
            path = shutil.copy(LIBRARY, os.path.join(folder, "libvossfilters.so"))
            data = pickle.dumps(vossfilters.Library(path))
        code = f"import pickle; pickle.loads({data!r})"
        result = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=60,
                                env=dict(os.environ, PYTHONPATH=os.path.dirname(os.path.dirname(vossfilters.__file__))))
        self.assertNotEqual(result.returncode, 0)
        self.assertRegex(result.stderr, r"\n(OSError|FileNotFoundError): cannot load the vossfilters library")
        self.assertIn(path, result.stderr)


class Loading(unittest.TestCase):
    """Each way of finding the library, in a fresh interpreter."""

    def run_python(self, code, env_library=None, module_dir=None):
        env = {k: v for k, v in os.environ.items() if k != vossfilters.LIBRARY_ENV}
        env["PYTHONPATH"] = module_dir or os.path.dirname(os.path.dirname(vossfilters.__file__))
        if env_library is not None:
            env[vossfilters.LIBRARY_ENV] = env_library
        return subprocess.run([sys.executable, "-c", code], env=env, cwd=tempfile.gettempdir(),
                              capture_output=True, text=True, timeout=60)

    def copy_package(self, folder):
        shutil.copytree(os.path.dirname(vossfilters.__file__), os.path.join(folder, "vossfilters"),
                        ignore=shutil.ignore_patterns("__pycache__", "*.so", "*.dll", "*.dylib"))

    def test_explicit_path(self):
        lib = vossfilters.Library(LIBRARY)
        np.testing.assert_allclose(lib.raw_wide_band_pass(RAMP, 20), RAMP_BAND_PASS, atol=5e-7)
        self.assertIn(LIBRARY, repr(lib))
        result = self.run_python(f"import vossfilters; vossfilters.load({LIBRARY!r}); "
                                 "print(vossfilters.voss([0] * 9 + [1], 20, 1)[-1] != 0)")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.strip(), "True")

    def test_environment_variable(self):
        result = self.run_python("import vossfilters; print(vossfilters.library().path)", env_library=LIBRARY)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.strip(), os.path.abspath(LIBRARY))

    def test_inside_the_package_then_beside_it(self):
        name = vossfilters._library.FILE_NAMES[0]
        for place in ("vossfilters", "."):
            with self.subTest(place), tempfile.TemporaryDirectory() as folder:
                self.copy_package(folder)
                target = os.path.join(folder, place, name)
                shutil.copy(LIBRARY, target)
                result = self.run_python("import vossfilters; print(vossfilters.library().path)",
                                         module_dir=folder)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout.strip(), os.path.abspath(target))

    def test_from_the_source_tree_the_default_build(self):
        built = os.path.join(SOURCE_DIR, "build", "default", "bin", vossfilters._library.FILE_NAMES[0])
        if os.path.dirname(os.path.abspath(vossfilters.__file__)) != os.path.join(SOURCE_DIR, "python", "vossfilters"):
            self.skipTest("the package under test is an installed one, not this checkout's")
        if not os.path.isfile(built):
            self.skipTest("no build/default in this checkout")
        result = self.run_python("import vossfilters; print(vossfilters.library().path)")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.strip(), built)

    def test_missing_library_says_where_it_looked(self):
        with tempfile.TemporaryDirectory() as folder:
            self.copy_package(folder)
            alone = self.run_python("import vossfilters; vossfilters.voss([1.0], 20, 1)", module_dir=folder)
            self.assertNotEqual(alone.returncode, 0)
            self.assertIn("OSError", alone.stderr)
            self.assertIn(vossfilters.LIBRARY_ENV, alone.stderr)
            self.assertIn(os.path.join(folder, "vossfilters"), alone.stderr)
            missing = os.path.join(folder, "no-such-library.so")
            wrong = self.run_python("import vossfilters; vossfilters.voss([1.0], 20, 1)",
                                    env_library=missing, module_dir=folder)
            self.assertNotEqual(wrong.returncode, 0)
            self.assertIn(missing, wrong.stderr)
        with self.assertRaises(OSError):
            vossfilters.Library(os.path.join(tempfile.gettempdir(), "no-such-vossfilters.so"))

    def test_the_version_is_the_cmake_projects(self):
        self.assertEqual(vossfilters.__version__, os.environ["VOSSFILTERS_PROJECT_VERSION"])


if __name__ == "__main__":
    unittest.main()
