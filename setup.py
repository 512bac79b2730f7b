"""Builds the Python package: the shared library is compiled with CMake and
placed inside the package, beside a _version.py holding the CMake project's
version. The wheel is tagged py3-none-<platform>: the package talks to the
library through ctypes only, so one wheel serves every Python 3 on that
platform. The metadata is in pyproject.toml.

    pip install .                          # or, offline with Debian's setuptools:
    pip install --no-build-isolation .

CMAKE (environment) names the cmake program; VOSSFILTERS_CMAKE_ARGS adds
arguments to its configure step (e.g. a toolchain file).

VOSSFILTERS_PREBUILT (environment) skips CMake: a folder holding libraries
already built and tested (build/win32/bin of a MinGW build, say), which go
into the package as they are. With bdist_wheel's --plat-name this builds the
wheels of other platforms (python/build_wheels.sh).
"""
import os
import re
import shlex
import shutil
import sys

from setuptools import Command, setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

try:
    from wheel.bdist_wheel import bdist_wheel
except ImportError:  # building without wheel: no wheel tag to set
    bdist_wheel = None
    # pip asks for the metadata (dist_info), then the wheel; both need it.
    if {"bdist_wheel", "dist_info", "editable_wheel"} & set(sys.argv):
        sys.exit("setup.py: building a wheel needs the wheel package (Debian, as root or with sudo: "
                 "apt-get install python3-wheel; in a venv: python3 -m venv --system-site-packages, or pip install wheel)")

ROOT = os.path.dirname(os.path.abspath(__file__))


def cmake_project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as file:
        found = re.search(r"project\s*\(\s*vossfilters\b[^)]*?\bVERSION\s+([0-9][0-9.]*)", file.read())
    if not found:
        sys.exit("setup.py: no VERSION in project(vossfilters ...) of CMakeLists.txt")
    return found.group(1)


# The libraries the package carries, by CMake target; each is found under its
# platform's file name. One more library of the project is one more name here.
LIBRARIES = ("vossfilters", "vossfilters_stream")


def library_file_name(target, platform=None):
    """`target`'s file name on `platform` (a sys.platform value or a wheel
    platform tag such as win32, win_amd64, manylinux2014_x86_64)."""
    platform = platform or sys.platform
    if platform.startswith("win"):
        return f"{target}.dll"
    if platform.startswith(("darwin", "macosx")):
        return f"lib{target}.dylib"
    return f"lib{target}.so"


def copy_libraries(folder, package_dir, platform=None):
    """Copies each of LIBRARIES from `folder` into the package. On Linux the
    real file is libNAME.so.X.Y.Z behind symbolic links; the package holds one
    plain file under the plain name. Multi-configuration generators (Visual
    Studio) put theirs in a Release folder."""
    os.makedirs(package_dir, exist_ok=True)
    for target in LIBRARIES:
        name = library_file_name(target, platform)
        found = [path for path in (os.path.join(folder, name), os.path.join(folder, "Release", name))
                 if os.path.isfile(path)]
        if not found:
            sys.exit(f"setup.py: no {name} in {folder}")
        shutil.copyfile(os.path.realpath(found[0]), os.path.join(package_dir, name))


class BuildLibrary(Command):
    """Configures and builds the shared libraries alone (no tests, examples
    or benchmarks) in the build folder and copies them into the package."""

    description = "build the vossfilters shared library with CMake"
    user_options = []

    def initialize_options(self):
        self.build_temp = None
        self.build_lib = None

    def finalize_options(self):
        self.set_undefined_options("build", ("build_temp", "build_temp"), ("build_lib", "build_lib"))

    def run(self):
        package_dir = os.path.join(self.build_lib, "vossfilters")
        prebuilt = os.environ.get("VOSSFILTERS_PREBUILT")
        if prebuilt:
            bdist = self.distribution.get_command_obj("bdist_wheel") if bdist_wheel else None
            platform = getattr(bdist, "plat_name", None) if bdist is not None else None
            copy_libraries(os.path.abspath(prebuilt), package_dir, platform)
        else:
            cmake = os.environ.get("CMAKE", "cmake")
            if shutil.which(cmake) is None:
                sys.exit(f"setup.py: {cmake} not found: building the package compiles the library with "
                         f"CMake (Debian, as root or with sudo: apt-get install cmake g++), or install a prebuilt wheel")
            build_dir = os.path.abspath(os.path.join(self.build_temp, "cmake"))
            configure = [cmake, "-S", ROOT, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
                         "-DVOSSFILTERS_BUILD_TESTS=OFF", "-DVOSSFILTERS_BUILD_EXAMPLES=OFF",
                         "-DVOSSFILTERS_BUILD_BENCHMARKS=OFF", "-DVOSSFILTERS_INSTALL=OFF"]
            configure += shlex.split(os.environ.get("VOSSFILTERS_CMAKE_ARGS", ""))
            self.spawn(configure)
            build = [cmake, "--build", build_dir, "--config", "Release", "--parallel",
                     str(min(os.cpu_count() or 1, 8)), "--target"]
            self.spawn(build + list(LIBRARIES))
            copy_libraries(os.path.join(build_dir, "bin"), package_dir)  # where the project puts them
        with open(os.path.join(package_dir, "_version.py"), "w", encoding="utf-8") as file:
            file.write(f'__version__ = "{self.distribution.get_version()}"\n')


class BuildPy(build_py):
    def run(self):
        super().run()
        self.run_command("build_library")


class BinaryDistribution(Distribution):
    """Holds a platform's shared library, so it installs as platform-specific."""

    def has_ext_modules(self):
        return True


commands = {"build_library": BuildLibrary, "build_py": BuildPy}

if bdist_wheel is not None:
    class BdistWheel(bdist_wheel):
        def finalize_options(self):
            super().finalize_options()
            self.root_is_pure = False

        def get_tag(self):
            platform = super().get_tag()[2]
            return "py3", "none", platform

    commands["bdist_wheel"] = BdistWheel

setup(version=cmake_project_version(), cmdclass=commands, distclass=BinaryDistribution)
