"""What the Python tests share: the library under test and exact comparisons.

The tests run with Debian's python3, the package on PYTHONPATH and
VOSSFILTERS_LIBRARY naming the built library (tests/CMakeLists.txt sets both).
Against an installed package (the Linux wheel's test) neither is set, and the
library is the one the package finds by itself, its own.

The tests that build or install the package take what they install from the
pinned files of python/requirements/ (versions and hashes): fetched once from
the package index into the wheelhouse build/wheelhouse, then installed from
there into fresh venvs with pip --no-index.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import numpy as np

import vossfilters

LIBRARY = os.environ.get("VOSSFILTERS_LIBRARY") or vossfilters.find_library()
SOURCE_DIR = os.path.abspath(os.path.join(os.path.dirname(__file__), os.pardir, os.pardir))
REQUIREMENTS = os.path.join(SOURCE_DIR, "python", "requirements")
WHEELHOUSE = os.environ.get("VOSSFILTERS_WHEELHOUSE") or os.path.join(SOURCE_DIR, "build", "wheelhouse")
# The Python the venvs are made from: Debian's, as the packages' users have it.
BASE_PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable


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

    def pinned_venv(self, name, *requirements):
        """A fresh venv `name` in the class's folder with the pinned
        `requirements` installed (skips the test where the index cannot be
        reached and the wheelhouse lacks them): its python."""
        for requirement in requirements:
            if fetch_pinned(requirement) is None:
                self.skipTest(f"the package index cannot be reached: no {requirement}.txt in {WHEELHOUSE}")
        folder = os.path.join(self.folder, name)
        self.run_checked([BASE_PYTHON, "-m", "venv", folder], env=clean_environment())
        python = venv_python(folder)
        if requirements:
            self.run_checked(pinned_install(python, *requirements), env=clean_environment())
        return python

    def run_checked(self, command, **options):
        result = subprocess.run(command, capture_output=True, text=True, timeout=self.timeout, **options)
        self.assertEqual(result.returncode, 0, f"{command}\n{result.stdout}\n{result.stderr}")
        return result


def venv_python(folder):
    return os.path.join(folder, "Scripts" if os.name == "nt" else "bin", "python")


_fetched = {}


def fetch_pinned(name):
    """The pinned requirements python/requirements/NAME.txt in the wheelhouse
    (from it alone where it already has them all, else from the index): the
    file's path, or None when the index cannot be reached."""
    if name not in _fetched:
        requirements = os.path.join(REQUIREMENTS, f"{name}.txt")
        pip = [BASE_PYTHON, "-m", "pip"]
        if subprocess.run([BASE_PYTHON, "-c", "import pip"], capture_output=True).returncode:
            helper = os.path.join(SOURCE_DIR, "build", "venvs", "pip")
            if not os.path.exists(venv_python(helper)):
                subprocess.run([BASE_PYTHON, "-m", "venv", helper], check=True, capture_output=True)
            pip = [venv_python(helper), "-m", "pip"]
        download = pip + ["download", "-q", "--disable-pip-version-check", "--require-hashes", "--only-binary=:all:",
                          "-d", WHEELHOUSE, "-r", requirements]
        for extra in (["--no-index", "--find-links", WHEELHOUSE], []):
            if subprocess.run(download + extra, capture_output=True, env=clean_environment(), timeout=900).returncode == 0:
                _fetched[name] = requirements
                break
        else:
            _fetched[name] = None
    return _fetched[name]


def pinned_install(python, *names):
    """pip install of the pinned files into the venv of `python`, from the
    wheelhouse only; the command, for run_checked."""
    command = [python, "-m", "pip", "install", "-q", "--disable-pip-version-check", "--no-index", "--find-links",
               WHEELHOUSE, "--require-hashes", "--only-binary=:all:"]
    for name in names:
        command += ["-r", os.path.join(REQUIREMENTS, f"{name}.txt")]
    return command
