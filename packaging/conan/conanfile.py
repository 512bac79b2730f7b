"""Conan 2 recipe of vossfilters, built with the project's own CMakeLists.txt.

    conan create packaging/conan                        # static libraries
    conan create packaging/conan -o "&:shared=True"     # shared libraries

The recipe lives here, beside the other packaging files, and takes the few
sources the build needs from the top of the repository (export_sources).
A consumer gets the CMake package it would get from an installed tree:
find_package(vossfilters CONFIG) and the targets vossfilters::vossfilters,
vossfilters::vossfilters_stream and, beside shared libraries,
vossfilters::vossfilters_stream_static.
"""
import os

from conan import ConanFile
from conan.tools.cmake import CMake, CMakeToolchain, cmake_layout
from conan.tools.files import copy, mkdir, rename, rmdir
from conan.tools.microsoft import is_msvc

required_conan_version = ">=2.0"


class VossfiltersConan(ConanFile):
    name = "vossfilters"
    # The project's version (CMakeLists.txt); tests/check_versions.cmake
    # checks that the two agree.
    version = "1.1.0"
    description = "Wide band-pass filter and Voss predictor for series of 32-bit floats"
    license = "MIT"
    url = "https://github.com/vossfilters/vossfilters"
    homepage = "https://github.com/vossfilters/vossfilters"
    topics = ("signal-processing", "filters", "time-series", "trading")
    package_type = "library"
    settings = "os", "arch", "compiler", "build_type"
    options = {"shared": [True, False], "fPIC": [True, False]}
    default_options = {"shared": False, "fPIC": True}

    # What the build and the install rules read, relative to the top of the
    # repository: no tests, benchmarks, examples or other packaging.
    _sources = (
        "CMakeLists.txt",
        "LICENSE",
        "CHANGELOG.md",  # installed under share/doc/vossfilters
        "cmake/*",
        "include/*",
        "src/*",
        # Installed beside the headers in every installed tree.
        "bindings/pascal/VossFilters.pas",
        "bindings/dotnet/VossFilters.cs",
        # A tree's own README (Windows; Linux: only its package component),
        # configured with the reference vectors' case count.
        "packaging/README-windows.txt",
        "packaging/README-linux.txt",
        "tests/data/reference_vectors.txt",
    )

    def export_sources(self):
        top = os.path.join(self.recipe_folder, os.pardir, os.pardir)
        for pattern in self._sources:
            copy(self, pattern, src=top, dst=self.export_sources_folder)

    def config_options(self):
        if self.settings.os == "Windows":
            del self.options.fPIC

    def configure(self):
        if self.options.shared:
            self.options.rm_safe("fPIC")

    def layout(self):
        cmake_layout(self)

    def package_id(self):
        # Both libraries have a C interface (the C++ stream owner is a header
        # over it), and their build raises a standard below C++17 to C++17:
        # one binary serves consumers of every standard.
        self.info.settings.rm_safe("compiler.cppstd")

    def generate(self):
        tc = CMakeToolchain(self)
        # BUILD_SHARED_LIBS and CMAKE_POSITION_INDEPENDENT_CODE come from the
        # options; the rest turns off what a package does not ship.
        tc.cache_variables["VOSSFILTERS_BUILD_TESTS"] = False
        tc.cache_variables["VOSSFILTERS_BUILD_EXAMPLES"] = False
        tc.cache_variables["VOSSFILTERS_BUILD_BENCHMARKS"] = False
        tc.cache_variables["VOSSFILTERS_INSTALL"] = True
        tc.cache_variables["VOSSFILTERS_INSTALL_PYTHON"] = False
        # A cross build for Windows needs no Wine prefix without its tests
        # (other builds never read the variable).
        if self.settings.os == "Windows":
            tc.cache_variables["VOSSFILTERS_WINE"] = False
        tc.generate()

    def build(self):
        cmake = CMake(self)
        cmake.configure()
        cmake.build()

    def package(self):
        copy(self, "LICENSE", src=self.source_folder, dst=os.path.join(self.package_folder, "licenses"))
        cmake = CMake(self)
        cmake.install()
        # Conan writes the consumers' CMake and pkg-config files from
        # package_info() below; the project's own would shadow them.
        rmdir(self, os.path.join(self.package_folder, "lib", "cmake"))
        rmdir(self, os.path.join(self.package_folder, "lib", "pkgconfig"))
        if self._static_stream_beside_shared:
            # The static stream library in a folder of its own, where
            # -lvossfilters_stream (or a find_library) cannot take the shared
            # library of the same name instead.
            lib = os.path.join(self.package_folder, "lib")
            mkdir(self, os.path.join(lib, "static"))
            rename(self, os.path.join(lib, "libvossfilters_stream.a"),
                   os.path.join(lib, "static", "libvossfilters_stream.a"))

    @property
    def _static_stream_beside_shared(self):
        # A shared build makes the stream library static too. (With MSVC its
        # static library and import library would both be
        # vossfilters_stream.lib.)
        return bool(self.options.shared) and not is_msvc(self)

    def package_info(self):
        self.cpp_info.set_property("cmake_file_name", "vossfilters")
        # The aggregate target that CMakeDeps always declares; the project's
        # own CMake package has none, and it must not take the name of the
        # component vossfilters::vossfilters.
        self.cpp_info.set_property("cmake_target_name", "vossfilters::vossfilters_all")
        # pkg-config: one .pc file for each library, as an installed tree has,
        # and no aggregate.
        self.cpp_info.set_property("pkg_config_name", "none")
        # What an aggregate holds where a generator asks (CMakeConfigDeps):
        # both libraries, not a second stream library.
        self.cpp_info.default_components = ["vossfilters", "vossfilters_stream"]

        static = not self.options.shared
        system_libs = ["m"] if self.settings.os in ("Linux", "FreeBSD") else []

        def library(component, lib, macro, static_library):
            info = self.cpp_info.components[component]
            info.set_property("cmake_target_name", f"vossfilters::{component}")
            info.set_property("pkg_config_name", component)
            info.libs = [lib]
            if static_library:
                # No dllimport, and the maths library for a C linker driver.
                info.defines = [f"{macro}_STATIC"]
                info.system_libs = list(system_libs)
            return info

        library("vossfilters", "vossfilters", "VOSSFILTERS", static)
        library("vossfilters_stream", "vossfilters_stream", "VOSSFILTERS_STREAM", static)
        if self._static_stream_beside_shared:
            stream_static = library("vossfilters_stream_static", "vossfilters_stream", "VOSSFILTERS_STREAM", True)
            stream_static.libdirs = ["lib/static"]
