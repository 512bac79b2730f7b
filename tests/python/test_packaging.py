"""The package as users build and install it: `pip install .` from a copy of
the source tree into a fresh venv (the backend and numpy and pandas from the
pinned files, see support.py), `python -m build` and `pip wheel .`, and
`cmake --install` of the build's Python component; each then imported from
outside the source tree, with nothing pointing at the build.

    python3 -m unittest -v test_packaging     (see support.py for the set-up;
    also needs VOSSFILTERS_BUILD_DIR and VOSSFILTERS_PROJECT_VERSION)
"""
import glob
import hashlib
import json
import os
import shutil
import sys
import sysconfig
import tarfile
import tempfile
import unittest
import zipfile

import numpy as np

import vossfilters
from support import (SOURCE_DIR, WHEELHOUSE, InstallCase, assert_same_floats, clean_environment, fetch_pinned,
                     library)

# Run by the installed package: a late listing in pandas, both filters, and
# the predictor bar by bar through a stream (the package's stream library).
USER_CODE = r"""
import json, sys
import numpy as np, pandas as pd
import vossfilters
prices = pd.Series([None] * 6 + [100 + 0.5 * k + (k % 7) for k in range(194)], dtype="Float64",
                   index=pd.date_range("2024-01-01", periods=200), name="close")
voss = vossfilters.voss(prices, period=20, predict=1)
band_pass = vossfilters.wide_band_pass(prices.to_numpy(dtype=float, na_value=np.nan), period=20)
assert isinstance(voss, pd.Series) and voss.index.equals(prices.index) and voss.name == "close"
stream = vossfilters.VossStream(20, 1)
streamed = [stream.update(x) for x in prices.to_numpy(dtype=float, na_value=np.nan)]
np.save(sys.argv[1], np.stack([voss.to_numpy(), band_pass, np.array(streamed)]))
print(json.dumps({"file": vossfilters.__file__, "version": vossfilters.__version__,
                  "library": vossfilters.library().path, "streams": vossfilters.library().streams().path}))
"""


def copy_source_tree(target):
    """The files of a clean checkout: no build folders, no caches."""
    def ignore(folder, names):
        skipped = {".git", "__pycache__", "dist"} | {n for n in names if n.endswith(".egg-info")}
        if os.path.samefile(folder, SOURCE_DIR):
            skipped |= {n for n in names if n == "build" or n.startswith("build-")}
        return skipped & set(names)
    shutil.copytree(SOURCE_DIR, target, ignore=ignore)


class Installed(InstallCase):
    prefix = "vossfilters-packaging-"

    @classmethod
    def setUpClass(cls):
        library()
        super().setUpClass()

    def check_user_code(self, python, env, package_dir):
        """USER_CODE under `python`, from a folder outside the source tree."""
        work = tempfile.mkdtemp(dir=self.folder)
        output = os.path.join(work, "values.npy")
        result = self.run_checked([python, "-c", USER_CODE, output], env=env, cwd=work)
        found = json.loads(result.stdout.strip().splitlines()[-1])
        self.assertEqual(os.path.dirname(found["file"]), package_dir)
        self.assertEqual(found["version"], os.environ["VOSSFILTERS_PROJECT_VERSION"])
        self.assertEqual(os.path.dirname(found["library"]), package_dir)
        self.assertEqual(os.path.dirname(found["streams"]), package_dir)
        # The same values as the library of this build.
        prices = np.array([np.nan] * 6 + [100 + 0.5 * k + (k % 7) for k in range(194)])
        voss, band_pass, streamed = np.load(output)
        assert_same_floats(self, voss, vossfilters.voss(prices, period=20, predict=1))
        assert_same_floats(self, streamed, vossfilters.voss(prices, period=20, predict=1))
        assert_same_floats(self, band_pass, vossfilters.wide_band_pass(prices, period=20))
        return found

    def source(self):
        """A copy of the source tree as a clean checkout has it."""
        source = os.path.join(self.folder, "source")
        if not os.path.isdir(source):
            copy_source_tree(source)
        return source

    def backend_env(self):
        """pip's settings for a build: the backend from the wheelhouse only."""
        if fetch_pinned("build") is None:
            self.skipTest(f"the package index cannot be reached: no build backend in {WHEELHOUSE}")
        return dict(clean_environment(), PIP_NO_INDEX="1", PIP_FIND_LINKS=WHEELHOUSE)

    def test_pip_install_into_a_fresh_venv(self):
        env = self.backend_env()
        python = self.pinned_venv("venv", "oldest")
        installed = self.run_checked([python, "-m", "pip", "install", "--no-cache-dir", "--no-deps", "."],
                                     env=env, cwd=self.source())
        tag = "py3-none-" + sysconfig.get_platform().replace("-", "_").replace(".", "_")
        wheel = f"vossfilters-{os.environ['VOSSFILTERS_PROJECT_VERSION']}-{tag}.whl"
        self.assertIn(f"filename={wheel}", installed.stdout)

        site = self.run_checked([python, "-c", "import sysconfig; print(sysconfig.get_path('platlib'))"],
                                env=env, cwd=self.folder).stdout.strip()
        package_dir = os.path.join(site, "vossfilters")
        for name in ("py.typed", "_version.py", *vossfilters._library.FILE_NAMES[:1], "libvossfilters_stream.so"):
            self.assertTrue(os.path.isfile(os.path.join(package_dir, name)), name)
        info, = glob.glob(os.path.join(site, "vossfilters-*.dist-info"))
        with open(os.path.join(info, "WHEEL")) as file:
            self.assertIn(f"Tag: {tag}\n", file.read())
        self.check_user_code(python, env, package_dir)

    def test_build_and_pip_wheel_give_the_same_files(self):
        """`python -m build` makes the sdist and builds its wheel from it;
        `pip wheel .` builds one from the tree. Both wheels hold the same
        files, byte for byte (the backend's builds are reproducible), and the
        sdist the files it needs and none of the tests."""
        env = self.backend_env()
        tools = self.pinned_venv("tools", "tools")
        built, wheeled = os.path.join(self.folder, "built"), os.path.join(self.folder, "wheeled")
        self.run_checked([tools, "-m", "build", "--outdir", built, "."], env=env, cwd=self.source())
        self.run_checked([tools, "-m", "pip", "wheel", "--no-deps", "--no-cache-dir", "--wheel-dir", wheeled, "."],
                         env=env, cwd=self.source())
        version = os.environ["VOSSFILTERS_PROJECT_VERSION"]
        sdist, = glob.glob(os.path.join(built, f"vossfilters-{version}.tar.gz"))
        from_sdist, = glob.glob(os.path.join(built, "*.whl"))
        from_tree, = glob.glob(os.path.join(wheeled, "*.whl"))
        self.assertEqual(os.path.basename(from_sdist), os.path.basename(from_tree))

        def contents(path):
            with zipfile.ZipFile(path) as wheel:
                return {name: hashlib.sha256(wheel.read(name)).hexdigest() for name in wheel.namelist()}
        self.assertEqual(contents(from_sdist), contents(from_tree))
        with tarfile.open(sdist) as archive:
            names = {name.split("/", 1)[1] for name in archive.getnames() if "/" in name}
        for needed in ("pyproject.toml", "CMakeLists.txt", "LICENSE", "docs/python.md", "include/vossfilters.h",
                       "python/CMakeLists.txt", "python/vossfilters/__init__.py", "cmake/vossfilters.def"):
            self.assertIn(needed, names)
        self.assertFalse({name for name in names if name.startswith(("tests/python", "js/", "rust/", "web/", "bench/"))})

    def test_cmake_install_of_the_python_component(self):
        prefix = os.path.join(self.folder, "prefix")
        self.run_checked([os.environ.get("CMAKE", "cmake"), "--install", os.environ["VOSSFILTERS_BUILD_DIR"],
                          "--prefix", prefix, "--component", "Python"])
        init, = glob.glob(os.path.join(prefix, "**", "vossfilters", "__init__.py"), recursive=True)
        package_dir = os.path.dirname(init)
        env = dict(clean_environment(), PYTHONPATH=os.path.dirname(package_dir))
        self.check_user_code(sys.executable, env, package_dir)


if __name__ == "__main__":
    unittest.main()
