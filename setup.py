"""Builds the Python package: the shared library is compiled with CMake and
placed inside the package, beside a _version.py holding the CMake project's
version. The wheel is tagged py3-none-<platform>: the package talks to the
library through ctypes only, so one wheel serves every Python 3 on that
platform. The metadata is in pyproject.toml.

    pip install .                          # or, offline with Debian's setuptools:
    pip install --no-build-isolation .

CMAKE (environment) names the cmake program; VOSSFILTERS_CMAKE_ARGS adds
arguments to its configure step (e.g. a toolchain file).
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

ROOT = os.path.dirname(os.path.abspath(__file__))


def cmake_project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as file:
        found = re.search(r"project\s*\(\s*vossfilters\b[^)]*?\bVERSION\s+([0-9][0-9.]*)", file.read())
    if not found:
        sys.exit("setup.py: no VERSION in project(vossfilters ...) of CMakeLists.txt")
    return found.group(1)


def library_file_name(name="vossfilters"):
    if sys.platform == "win32":
        return f"{name}.dll"
    if sys.platform == "darwin":
        return f"lib{name}.dylib"
    return f"lib{name}.so"


# The libraries the package holds: the filters and their streams.
LIBRARIES = ("vossfilters", "vossfilters_stream")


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
        cmake = os.environ.get("CMAKE", "cmake")
        build_dir = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        output_dir = os.path.join(build_dir, "bin")  # where the project puts its library
        configure = [cmake, "-S", ROOT, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
                     "-DVOSSFILTERS_BUILD_TESTS=OFF", "-DVOSSFILTERS_BUILD_EXAMPLES=OFF",
                     "-DVOSSFILTERS_BUILD_BENCHMARKS=OFF", "-DVOSSFILTERS_INSTALL=OFF"]
        configure += shlex.split(os.environ.get("VOSSFILTERS_CMAKE_ARGS", ""))
        self.spawn(configure)
        targets = []
        for library in LIBRARIES:
            targets += ["--target", library]
        self.spawn([cmake, "--build", build_dir, "--config", "Release", *targets,
                    "--parallel", str(min(os.cpu_count() or 1, 8))])
        package_dir = os.path.join(self.build_lib, "vossfilters")
        os.makedirs(package_dir, exist_ok=True)
        for library in LIBRARIES:
            name = library_file_name(library)
            # Multi-configuration generators (Visual Studio) add a Release
            # folder. On Linux the real file is libNAME.so.X.Y.Z behind
            # symbolic links; the package holds one plain file.
            found = [path for path in (os.path.join(output_dir, name), os.path.join(output_dir, "Release", name))
                     if os.path.isfile(path)]
            if not found:
                sys.exit(f"setup.py: CMake built no {name} in {output_dir}")
            shutil.copyfile(os.path.realpath(found[0]), os.path.join(package_dir, name))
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
