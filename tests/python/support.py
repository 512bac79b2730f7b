"""What the Python tests share: the library under test and exact comparisons.

The tests run with Debian's python3, the package on PYTHONPATH and
VOSSFILTERS_LIBRARY naming the built library (tests/CMakeLists.txt sets both).
Against an installed package (the Linux wheel's test) neither is set, and the
library is the one the package finds by itself, its own.
"""
import os
import shutil
import subprocess
import tempfile
import unittest

import numpy as np

import vossfilters

LIBRARY = os.environ.get("VOSSFILTERS_LIBRARY") or vossfilters.find_library()
SOURCE_DIR = os.path.abspath(os.path.join(os.path.dirname(__file__), os.pardir, os.pardir))


def library():
    return vossfilters.load(LIBRARY)


def random_walk(count, seed):
    return 100 + np.cumsum(np.random.default_rng(seed).normal(size=count))


def assert_same_floats(test, actual, expected):
    """`actual` holds exactly the float32 values of `expected`, bit for bit
    (signed zeros included), and NaN in the same places."""
    actual = np.asarray(actual)
    expected = np.asarray(expected, dtype=np.float32)
    test.assertEqual(actual.shape, expected.shape)
    missing = np.isnan(actual)
    np.testing.assert_array_equal(missing, np.isnan(expected), err_msg="NaN in other places")
    narrowed = actual.astype(np.float32)
    np.testing.assert_array_equal(narrowed[~missing].astype(actual.dtype), actual[~missing],
                                  err_msg="values that are not float32 values")
    np.testing.assert_array_equal(narrowed[~missing].view(np.uint32), expected[~missing].view(np.uint32))


def clean_environment():
    """This environment without what points the package at the build."""
    return {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", vossfilters.LIBRARY_ENV)}


class InstallCase(unittest.TestCase):
    """Tests that install the package somewhere and run it there: a scratch
    folder for the class, and commands that must succeed."""

    prefix = "vossfilters-"
    timeout = 300

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix=cls.prefix)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def run_checked(self, command, **options):
        result = subprocess.run(command, capture_output=True, text=True, timeout=self.timeout, **options)
        self.assertEqual(result.returncode, 0, f"{command}\n{result.stdout}\n{result.stderr}")
        return result
