"""The Python examples run with an installed package: they import that one,
not the package of the source checkout they sit in.

    python3 -m unittest -v test_examples     (see support.py for the set-up)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import vossfilters
from support import LIBRARY, SOURCE_DIR, clean_environment

EXAMPLES = os.path.join(SOURCE_DIR, "examples")

# Each example with small arguments, and a line of what it prints.
CASES = [
    ("bar_by_bar.py", [], "the same values as the batch function"),
    ("filter_prices.py", [], "voss leads the band-pass by 1 bar"),
    ("screen_universe.py", ["--symbols", "50", "--bars", "200"], "50 symbols x 200 bars screened in"),
    ("filter_symbols_dask.py", ["--symbols", "4", "--bars", "120", "--workers", "1", "--threads"],
     "rows of 4 symbols filtered on 1 worker"),
]

RUN = """import runpy, sys
path = sys.argv[1]
sys.argv = sys.argv[1:]
try:
    runpy.run_path(path, run_name="__main__")
    status = 0
except SystemExit as stop:
    status = stop.code
print("package:", sys.modules["vossfilters"].__file__)
sys.exit(status)
"""


class ExamplesWithAnInstalledPackage(unittest.TestCase):
    def test_each_example_uses_the_installed_package(self):
        with tempfile.TemporaryDirectory() as site:
            package = os.path.join(site, "vossfilters")
            shutil.copytree(os.path.dirname(vossfilters.__file__), package,
                            ignore=shutil.ignore_patterns("__pycache__", "*.so", "*.so.*", "*.dll", "*.dylib"))
            folder = os.path.dirname(os.path.realpath(LIBRARY))
            for name in ("libvossfilters.so", "libvossfilters_stream.so"):
                shutil.copyfile(os.path.realpath(os.path.join(folder, name)), os.path.join(package, name))
            env = dict(clean_environment(), PYTHONPATH=site, PYTHONDONTWRITEBYTECODE="1")
            for example, arguments, printed in CASES:
                with self.subTest(example):
                    result = subprocess.run([sys.executable, "-c", RUN, os.path.join(EXAMPLES, example)] + arguments,
                                            env=env, cwd=site, capture_output=True, text=True, timeout=180)
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                    self.assertIn(printed, result.stdout)
                    self.assertIn(f"package: {os.path.join(package, '__init__.py')}", result.stdout)


if __name__ == "__main__":
    unittest.main()
