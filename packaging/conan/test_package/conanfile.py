"""Builds a program against the package just created, through CMakeDeps and
find_package as a consumer would, and runs it."""
import os

from conan import ConanFile
from conan.tools.build import can_run
from conan.tools.cmake import CMake, cmake_layout


class VossfiltersTestConan(ConanFile):
    settings = "os", "arch", "compiler", "build_type"
    generators = "CMakeDeps", "CMakeToolchain"
    test_type = "explicit"

    def requirements(self):
        self.requires(self.tested_reference_str)

    def layout(self):
        cmake_layout(self)

    def build(self):
        cmake = CMake(self)
        cmake.configure()
        cmake.build()

    def test(self):
        if not can_run(self):
            return
        for program in ("test_package", "test_package_stream_static"):
            path = os.path.join(self.build_folder, self.cpp.build.bindir, program)
            if os.path.exists(path) or os.path.exists(path + ".exe"):
                self.run(path, env="conanrun")
