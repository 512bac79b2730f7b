"""The wheels python/build_wheels.sh built through the backend, as a user
meets them: each installed offline into an empty folder with `pip install
--no-deps --target DIR --platform TAG --only-binary=:all: WHEEL`, then
- its files, tags and metadata checked, and each library in it given to the
  package's header check as the Python it is for and as the other bitness;
- for the Windows wheels, the example host (a small C program) run under
  Wine on the DLL inside that folder, over the reference vectors;
- for the Linux wheel, installed into fresh venvs, where the Python suite
  runs against the package and library of the wheel alone: one with the
  oldest numpy and pandas the package supports and neither polars nor
  pyarrow, one with the newest of each and both (python/requirements/
  oldest.txt and newest.txt, pinned with hashes, Hypothesis in both for the
  property tests; see support.py).

    VOSSFILTERS_WHEELS=build/packages python3 -m unittest -v test_wheels
    (run from tests/python with the package from python/ on PYTHONPATH and
    the build trees build/default, build/win32, build/win64 in place; the
    .ci step 27-wheels.sh does this)
"""
import email.parser
import glob
import os
import re
import shutil
import subprocess
import sys
import unittest
import zipfile

import vossfilters
from vossfilters._binary import Binary
from support import BASE_PYTHON, SOURCE_DIR, InstallCase, clean_environment, fetch_pinned

WHEELS = os.environ.get("VOSSFILTERS_WHEELS", os.path.join(SOURCE_DIR, "build", "packages"))
VERSION = vossfilters.__version__
MODULES = ["__init__.py", "_arguments.py", "_binary.py", "_calls.py", "_checks.py", "_filters.py", "_groups.py",
           "_interop.py", "_keys.py", "_layouts.py", "_library.py", "_streams.py", "_version.py", "polars.py", "py.typed"]
LIBRARIES = ["vossfilters", "vossfilters_stream"]
REFERENCE_VECTORS = os.path.join(SOURCE_DIR, "tests", "data", "reference_vectors.txt")
# The Python suite that runs against the installed Linux wheel.
SUITE = ["test_wrapper", "test_missing_data", "test_pandas", "test_threads", "test_streams", "test_library_files", "test_many",
         "test_polars", "test_arrow", "test_properties"]
# The venvs the Linux wheel is tested in: the pinned requirements, and
# whether polars and pyarrow are there (then their tests must run).
VENVS = [("oldest", False), ("newest", True)]

# tag, file names of the libraries, the Python each suits, the one it does
# not, and the build tree of the example host that runs it.
WINDOWS = [
    ("win32", Binary("windows", 32, "x86"), Binary("windows", 64, "x86-64"), "win32"),
    ("win_amd64", Binary("windows", 64, "x86-64"), Binary("windows", 32, "x86"), "win64"),
]
LINUX_TAG = "manylinux2014_x86_64"


def library_names(tag):
    if tag.startswith("win"):
        return [f"{name}.dll" for name in LIBRARIES]
    return [f"lib{name}.so" for name in LIBRARIES]


def wheel_path(tag):
    return os.path.join(WHEELS, f"vossfilters-{VERSION}-py3-none-{tag}.whl")


class Wheels(InstallCase):
    prefix = "vossfilters-wheels-"
    timeout = 600

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.installed = {}

    def install(self, tag):
        """The wheel installed with pip --target for its platform: the folder."""
        if tag not in self.installed:
            target = os.path.join(self.folder, tag)
            self.run_checked([sys.executable, "-m", "pip", "install", "--no-deps", "--no-index", "--no-cache-dir",
                              "--target", target, "--platform", tag, "--only-binary=:all:", wheel_path(tag)],
                             env=clean_environment())
            self.installed[tag] = target
        return self.installed[tag]

    def test_the_three_wheels_and_nothing_else(self):
        # The polars plugin's wheel (vossfilters_polars-*) may lie beside them.
        found = sorted(os.path.basename(path) for path in glob.glob(os.path.join(WHEELS, "vossfilters-*.whl")))
        self.assertEqual(found, sorted(os.path.basename(wheel_path(tag)) for tag in ("win32", "win_amd64", LINUX_TAG)))

    def test_files_tags_and_metadata(self):
        for tag in ("win32", "win_amd64", LINUX_TAG):
            with self.subTest(tag):
                with zipfile.ZipFile(wheel_path(tag)) as wheel:
                    names = sorted(wheel.namelist())
                    info = f"vossfilters-{VERSION}.dist-info"
                    expected = sorted([f"vossfilters/{name}" for name in MODULES + library_names(tag)]
                                      + [f"{info}/{name}" for name in
                                         ("licenses/LICENSE", "METADATA", "WHEEL", "RECORD")])
                    self.assertEqual(names, expected)
                    with open(os.path.join(SOURCE_DIR, "LICENSE"), "rb") as file:
                        self.assertEqual(wheel.read(f"{info}/licenses/LICENSE"), file.read())
                    tags = email.parser.Parser().parsestr(wheel.read(f"{info}/WHEEL").decode())
                    self.assertEqual(tags.get_all("Tag"), [f"py3-none-{tag}"])
                    self.assertEqual(tags["Root-Is-Purelib"], "false")
                    metadata = email.parser.Parser().parsestr(wheel.read(f"{info}/METADATA").decode())
                self.assertEqual(metadata["Name"], "vossfilters")
                self.assertEqual(metadata["Version"], VERSION)
                self.assertEqual(metadata["Requires-Python"], ">=3.9")
                self.assertEqual(metadata["License-Expression"], "MIT")
                urls = dict(url.split(", ", 1) for url in metadata.get_all("Project-URL"))
                self.assertEqual(urls["Repository"], "https://github.com/vossfilters/vossfilters")
                self.assertTrue(all(url.startswith("https://github.com/vossfilters/vossfilters") for url in urls.values()))
                # The description (docs/python.md) links nothing relatively: the index has no docs/.
                self.assertNotRegex(metadata.get_payload(), r"\]\((?!https://|#)")
                self.assertEqual(sorted(metadata.get_all("Provides-Extra")), ["arrow", "dask", "pandas", "polars"])
                requires = metadata.get_all("Requires-Dist")
                self.assertIn("numpy>=1.23.2", requires)
                self.assertIn('pandas>=1.5.1; extra == "pandas"', requires)
                self.assertIn('polars>=1.0; extra == "polars"', requires)
                self.assertIn('pyarrow>=16; extra == "arrow"', requires)
                self.assertTrue(any(r.startswith("dask[dataframe]") and 'extra == "dask"' in r for r in requires))
                # pip --target puts exactly the wheel's package there (and
                # the bytecode it compiles).
                package = os.path.join(self.install(tag), "vossfilters")
                self.assertEqual(sorted(set(os.listdir(package)) - {"__pycache__"}),
                                 sorted(MODULES + library_names(tag)))

    def test_windows_dlls_pass_the_header_check_for_their_python_only(self):
        for tag, suits, other, _ in WINDOWS:
            package = os.path.join(self.install(tag), "vossfilters")
            for name in library_names(tag):
                with self.subTest(tag=tag, library=name):
                    path = os.path.join(package, name)
                    self.assertEqual(vossfilters.check_library_file(path, suits), suits)
                    with self.assertRaisesRegex(vossfilters.LibraryFileError,
                                                f"^{re.escape(name)} is a {suits.bits}-bit \\({suits.machine}\\) DLL; "
                                                f"this Python is {other.bits}-bit \\({other.machine}\\) on Windows: "
                                                f"use the {'win32' if other.bits == 32 else 'win_amd64'} wheel"):
                        vossfilters.check_library_file(path, other)

    def test_windows_wheels_under_wine_with_the_reference_vectors(self):
        for tag, _, _, tree in WINDOWS:
            with self.subTest(tag):
                build = os.path.join(SOURCE_DIR, "build", tree)
                host = os.path.join(build, "bin", "vossfilters_example.exe")
                self.assertTrue(os.path.isfile(host), f"{host}: build the {tree} preset first")
                dll = os.path.join(self.install(tag), "vossfilters", "vossfilters.dll")
                wine_path = "Z:" + dll.replace("/", "\\")
                env = dict(clean_environment(), WINEPREFIX=os.path.join(build, f"wine-{tree}"), WINEDEBUG="-all",
                           WINEARCH="win32" if tree == "win32" else "win64")
                result = self.run_checked(["wine", host, "--library", wine_path, "--check",
                                           "Z:" + REFERENCE_VECTORS.replace("/", "\\")], env=env)
                lines = result.stdout.replace("\r", "").splitlines()
                self.assertEqual(lines[0], f"library: {wine_path}")
                self.assertRegex(lines[1], r"^reference vectors: all [0-9]+ cases match bit for bit$")

                # The wheel's stream DLL: the stream example host, copied into
                # the wheel's folder so that Windows finds that DLL beside it,
                # prints the batch example's bars.
                folder = os.path.dirname(dll)
                streamer = os.path.join(folder, "vossfilters_stream_example.exe")
                shutil.copyfile(os.path.join(build, "bin", "vossfilters_stream_example.exe"), streamer)
                prices = "Z:" + os.path.join(build, "bin", "sample_prices.txt").replace("/", "\\")
                try:
                    streamed = self.run_checked(["wine", streamer, "--input", prices], env=env).stdout
                finally:
                    os.remove(streamer)
                batch = self.run_checked(["wine", host, "--library", wine_path, "--input", prices], env=env).stdout
                def bars(text):
                    return [line for line in text.replace("\r", "").splitlines() if not line.startswith("#")]
                self.assertEqual(bars(streamed), bars(batch))
                self.assertEqual(len(bars(batch)), 300)

    def test_linux_wheel_in_fresh_venvs_runs_the_python_suite(self):
        for requirements, interop in VENVS:
            with self.subTest(requirements):
                if fetch_pinned(requirements) is not None:
                    python = self.pinned_venv(f"venv-{requirements}", requirements)
                else:
                    # No package index: Debian's numpy and pandas, once.
                    if requirements != VENVS[0][0]:
                        continue
                    print(f"\n  no package index: the suite runs with Debian's numpy and pandas", file=sys.stderr)
                    python = os.path.join(self.folder, "venv-debian", "bin", "python")
                    self.run_checked([BASE_PYTHON, "-m", "venv", "--system-site-packages",
                                      os.path.dirname(os.path.dirname(python))], env=clean_environment())
                    interop = False
                self.run_suite(python, interop)

    def run_suite(self, python, interop):
        env = clean_environment()
        self.run_checked([python, "-m", "pip", "install", "--no-deps", "--no-index", "--no-cache-dir",
                          wheel_path(LINUX_TAG)], env=env)
        where = self.run_checked([python, "-c", "import vossfilters, sysconfig, numpy, pandas; "
                                  "print(vossfilters.__file__); print(vossfilters.library().path); "
                                  "print(sysconfig.get_path('platlib')); print(numpy.__version__, pandas.__version__)"],
                                 env=env, cwd=self.folder).stdout.split()
        package = os.path.join(where[2], "vossfilters")
        self.assertEqual(os.path.dirname(where[0]), package)
        self.assertEqual(where[1], os.path.join(package, "libvossfilters.so"))
        # The suite from tests/python against the venv's package: nothing
        # on PYTHONPATH, no VOSSFILTERS_LIBRARY; the header check also on the
        # Windows wheels' DLLs; the polars and Arrow tests run where the venv
        # has them and must not be skipped there.
        # Both venvs have Hypothesis pinned: the property tests must run.
        suite_env = dict(env, PYTHONDONTWRITEBYTECODE="1", VOSSFILTERS_REQUIRE_DLLS="1", VOSSFILTERS_PROJECT_VERSION=VERSION,
                         VOSSFILTERS_REQUIRE_HYPOTHESIS="1", HYPOTHESIS_STORAGE_DIRECTORY=os.path.join(self.folder, "hypothesis"),
                         VOSSFILTERS_WIN32_DLL=os.path.join(self.install("win32"), "vossfilters", "vossfilters.dll"),
                         VOSSFILTERS_WIN64_DLL=os.path.join(self.install("win_amd64"), "vossfilters",
                                                            "vossfilters.dll"))
        if interop:
            suite_env["VOSSFILTERS_REQUIRE_INTEROP"] = "1"
        result = subprocess.run([python, "-m", "unittest", *SUITE], capture_output=True, text=True, timeout=900,
                                env=suite_env, cwd=os.path.dirname(os.path.abspath(__file__)))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        ran = re.search(r"^Ran ([0-9]+) tests?", result.stderr, re.M)
        self.assertTrue(ran and int(ran.group(1)) > 0, result.stderr)
        print(f"\n  the Python suite against the installed wheel (numpy {where[3]}, pandas {where[4]}, "
              f"{'with' if interop else 'without'} polars and pyarrow): {result.stderr.strip().splitlines()[-1]}, "
              f"{ran.group(0)}", file=sys.stderr)


if __name__ == "__main__":
    unittest.main()
