"""The Python wrapper against the shared library it loads.

Run with a Python that has numpy, the wrapper's folder on PYTHONPATH and
VOSSFILTERS_LIBRARY set to the built library:
    python3 -m unittest -v test_wrapper
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import numpy as np

import vossfilters

LIBRARY = os.environ["VOSSFILTERS_LIBRARY"]

# Six-decimal values from the worked examples of the filters' definition.
RAMP = list(range(12))
RAMP_BAND_PASS = [0, 0, 0, 0, 0, 0.075610, 0.213990, 0.397363, 0.605054, 0.815663, 1.009134, 1.168539]
SAWTOOTH = [0, 1, 2, 3, 4, 5, 6] * 2 + [0, 1, 2, 3, 4, 5]
SAWTOOTH_VOSS = [0] * 8 + [-0.567071, -0.243956, -0.111318, 0.097385, 0.293738, 0.674407, 0.135270]


def random_walk(count, seed):
    return 100 + np.cumsum(np.random.default_rng(seed).normal(size=count))


class WorkedExamples(unittest.TestCase):
    def check(self, output, length, expected, leading_zeros):
        self.assertIsInstance(output, np.ndarray)
        self.assertEqual(output.dtype, np.float32)
        self.assertEqual(output.shape, (length,))
        np.testing.assert_array_equal(output[:leading_zeros], 0)
        np.testing.assert_allclose(output[:len(expected)], expected, rtol=0, atol=5e-7)

    def test_band_pass_of_a_ramp(self):
        self.check(vossfilters.wide_band_pass(RAMP, 20), 12, RAMP_BAND_PASS, 5)

    def test_voss_of_a_sawtooth(self):
        self.check(vossfilters.voss(SAWTOOTH, 20, 1), 20, SAWTOOTH_VOSS, 8)

    def test_defined_edges_pass_through_unchecked(self):
        # The C functions define these results; the wrapper must not refuse them.
        walk = random_walk(64, 3)
        zero_period = vossfilters.wide_band_pass(walk, 0)
        np.testing.assert_array_equal(zero_period[:5], 0)
        self.assertTrue(np.isnan(zero_period[5:]).all())
        np.testing.assert_array_equal(vossfilters.wide_band_pass(walk, -20), vossfilters.wide_band_pass(walk, 20))
        np.testing.assert_array_equal(vossfilters.voss(walk, 20, -1), np.zeros(64, np.float32))
        for period, predict in [(2**31 - 1, 2**31 - 1), (-(2**31), -(2**31))]:
            self.assertEqual(vossfilters.voss(walk, period, predict).shape, (64,))
        self.assertEqual(vossfilters.wide_band_pass([], 20).shape, (0,))
        self.assertEqual(vossfilters.voss(np.empty(0), 20, 1).dtype, np.float32)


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
        }
        for name, series in forms.items():
            with self.subTest(name):
                before = np.array(series, copy=True)
                band_pass = vossfilters.wide_band_pass(series, 20)
                predictor = vossfilters.voss(series, np.int64(20), np.int8(2))
                np.testing.assert_array_equal(band_pass, expected_band_pass)
                np.testing.assert_array_equal(predictor, expected_voss)
                np.testing.assert_array_equal(np.asarray(series), before)  # caller's data untouched
                if isinstance(series, np.ndarray):
                    self.assertFalse(np.shares_memory(band_pass, series))

    def test_integer_series_are_taken_as_numbers(self):
        np.testing.assert_array_equal(vossfilters.wide_band_pass(np.arange(12, dtype=np.int64), 20),
                                      vossfilters.wide_band_pass(RAMP, 20))
        np.testing.assert_array_equal(vossfilters.voss(np.array(SAWTOOTH, dtype=np.uint8), 20, 1),
                                      vossfilters.voss(SAWTOOTH, 20, 1))

    def test_a_float32_series_is_not_modified_by_either_filter(self):
        # The library reads the caller's own buffer here, with no copy in between.
        walk = random_walk(300, 2).astype(np.float32)
        before = walk.copy()
        vossfilters.wide_band_pass(walk, 10)
        vossfilters.voss(walk, 10, 3)
        np.testing.assert_array_equal(walk, before)


class Rejections(unittest.TestCase):
    def test_invalid_arguments_raise_before_the_library_is_called(self):
        walk = random_walk(50, 4)
        band_pass = vossfilters.wide_band_pass
        voss = vossfilters.voss
        cases = [
            # (call, exception, words in the message)
            (lambda: band_pass(walk.reshape(5, 10), 20), ValueError, "one-dimensional"),
            (lambda: band_pass(np.float64(3.0), 20), ValueError, "one-dimensional"),
            (lambda: voss([[1.0, 2.0]], 20, 1), ValueError, "one-dimensional"),
            (lambda: band_pass("1 2 3", 20), TypeError, "real numbers"),
            (lambda: band_pass(["1", "2"], 20), TypeError, "real numbers"),
            (lambda: band_pass(walk.astype(complex), 20), TypeError, "real numbers"),
            (lambda: band_pass([1.0, None, 2.0], 20), TypeError, "real numbers"),
            (lambda: band_pass(walk > 100, 20), TypeError, "real numbers"),
            (lambda: band_pass(walk, 20.0), TypeError, "period must be an integer"),
            (lambda: band_pass(walk, np.float32(20)), TypeError, "period must be an integer"),
            (lambda: band_pass(walk, "20"), TypeError, "period must be an integer"),
            (lambda: band_pass(walk, True), TypeError, "period must be an integer"),
            (lambda: band_pass(walk, 2**31), ValueError, "period must fit in a 32-bit"),
            (lambda: voss(walk, -(2**31) - 1, 1), ValueError, "period must fit in a 32-bit"),
            (lambda: voss(walk, 20, 1.5), TypeError, "predict must be an integer"),
            (lambda: voss(walk, 20, None), TypeError, "predict must be an integer"),
            (lambda: voss(walk, 20, np.uint64(2**32)), ValueError, "predict must fit in a 32-bit"),
        ]
        for index, (call, exception, words) in enumerate(cases):
            with self.subTest(index=index, expected=words):
                with self.assertRaises(exception) as raised:
                    call()
                self.assertIn(words, str(raised.exception))

    def test_a_series_longer_than_int32_is_refused_without_copying_it(self):
        # 2**31 elements that take four bytes of memory: converting it first
        # would need 8 GiB, so the length must be checked before anything else.
        huge = np.lib.stride_tricks.as_strided(np.zeros(1, np.float32), shape=(2**31,), strides=(0,))
        for call in (lambda: vossfilters.wide_band_pass(huge, 20), lambda: vossfilters.voss(huge, 20, 1)):
            with self.assertRaises(ValueError) as raised:
                call()
            self.assertIn("at most 2147483647", str(raised.exception))


class Loading(unittest.TestCase):
    """Each way of finding the library, in a fresh interpreter."""

    def run_python(self, code, env_library=None, cwd=None, module_dir=None):
        env = {k: v for k, v in os.environ.items() if k != vossfilters.LIBRARY_ENV}
        env["PYTHONPATH"] = module_dir or os.path.dirname(vossfilters.__file__)
        if env_library is not None:
            env[vossfilters.LIBRARY_ENV] = env_library
        return subprocess.run([sys.executable, "-c", code], env=env, cwd=cwd or tempfile.gettempdir(),
                              capture_output=True, text=True, timeout=60)

    def test_explicit_path(self):
        library = vossfilters.Library(LIBRARY)
        np.testing.assert_allclose(library.wide_band_pass(RAMP, 20), RAMP_BAND_PASS, atol=5e-7)
        self.assertIn(LIBRARY, repr(library))
        result = self.run_python(f"import vossfilters; vossfilters.load({LIBRARY!r}); "
                                 "print(vossfilters.voss([0] * 9 + [1], 20, 1)[-1] != 0)")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.strip(), "True")

    def test_environment_variable(self):
        result = self.run_python("import vossfilters; print(len(vossfilters.wide_band_pass(range(7), 20)))",
                                 env_library=LIBRARY)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.strip(), "7")

    def test_beside_the_module(self):
        with tempfile.TemporaryDirectory() as folder:
            shutil.copy(vossfilters.__file__, folder)
            shutil.copy(LIBRARY, os.path.join(folder, vossfilters._FILE_NAMES[0]))
            result = self.run_python("import vossfilters; print(vossfilters._library().path)", module_dir=folder)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(os.path.dirname(result.stdout.strip()), folder)

    def test_missing_library_says_where_it_looked(self):
        with tempfile.TemporaryDirectory() as folder:
            shutil.copy(vossfilters.__file__, folder)
            alone = self.run_python("import vossfilters; vossfilters.voss([1.0], 20, 1)", module_dir=folder)
            self.assertNotEqual(alone.returncode, 0)
            self.assertIn("OSError", alone.stderr)
            self.assertIn(vossfilters.LIBRARY_ENV, alone.stderr)
            missing = os.path.join(folder, "no-such-library.so")
            wrong = self.run_python("import vossfilters; vossfilters.voss([1.0], 20, 1)",
                                    env_library=missing, module_dir=folder)
            self.assertNotEqual(wrong.returncode, 0)
            self.assertIn(missing, wrong.stderr)
        with self.assertRaises(OSError):
            vossfilters.Library(os.path.join(tempfile.gettempdir(), "no-such-vossfilters.so"))


if __name__ == "__main__":
    unittest.main()
