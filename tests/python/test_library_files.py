"""The header check the package makes before it loads a library file, on
real files: the Linux libraries of this build, both Windows DLLs, a cut-short
copy and a text file. Each goes through check_library_file as this Python
and as Pythons of other kinds, and through Library(), which must raise the
check's error (never the loader's bare OSError).

    python3 -m unittest -v test_library_files   (see support.py; the DLLs
    come from VOSSFILTERS_WIN32_DLL and VOSSFILTERS_WIN64_DLL; without them
    their cases are skipped unless VOSSFILTERS_REQUIRE_DLLS=1)
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import vossfilters
from vossfilters._binary import Binary, read_header, this_python
from support import LIBRARY

LINUX_64 = Binary("linux", 64, "x86-64")
LINUX_ARM = Binary("linux", 64, "arm64")
WINDOWS_32 = Binary("windows", 32, "x86")
WINDOWS_64 = Binary("windows", 64, "x86-64")

LINUX_ADVICE = "use the manylinux2014_x86_64 wheel or a libvossfilters.so built for x86-64"

# file, the Python it is checked for, and the message expected (None: it
# loads). The .so here is the x86-64 build.
CASES = [
    ("win32", WINDOWS_32, None),
    ("win64", WINDOWS_64, None),
    ("so", LINUX_64, None),
    ("win32", WINDOWS_64, "vossfilters.dll is a 32-bit (x86) DLL; this Python is 64-bit (x86-64) on Windows: "
                          "use the win_amd64 wheel or the 64-bit DLL"),
    ("win64", WINDOWS_32, "vossfilters.dll is a 64-bit (x86-64) DLL; this Python is 32-bit (x86) on Windows: "
                          "use the win32 wheel or the 32-bit DLL"),
    ("win32", LINUX_64, "vossfilters.dll is a 32-bit (x86) DLL; this Python is 64-bit (x86-64) on Linux: "
                        + LINUX_ADVICE),
    ("win64", LINUX_64, "vossfilters.dll is a 64-bit (x86-64) DLL; this Python is 64-bit (x86-64) on Linux: "
                        + LINUX_ADVICE),
    ("so", WINDOWS_64, "libvossfilters.so is a 64-bit (x86-64) ELF library; this Python is 64-bit (x86-64) "
                       "on Windows: use the win_amd64 wheel or the 64-bit DLL"),
    ("so", LINUX_ARM, "libvossfilters.so is a 64-bit (x86-64) ELF library; this Python is 64-bit (arm64) "
                      "on Linux: use a libvossfilters.so built for arm64 (build it from source)"),
]


def dll(bits):
    path = os.environ.get(f"VOSSFILTERS_WIN{bits}_DLL")
    if not path:
        if os.environ.get("VOSSFILTERS_REQUIRE_DLLS") == "1":
            raise AssertionError(f"VOSSFILTERS_WIN{bits}_DLL is not set")
        raise unittest.SkipTest(f"no {bits}-bit DLL given (VOSSFILTERS_WIN{bits}_DLL)")
    return path


class LibraryFiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="vossfilters-library-files-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def file(self, kind):
        """The real file of `kind`, copied once under its installed name (a
        copy made again over a loaded library would change its mapped code)."""
        source = {"so": lambda: LIBRARY, "win32": lambda: dll(32), "win64": lambda: dll(64)}[kind]()
        name = "libvossfilters.so" if kind == "so" else "vossfilters.dll"
        folder = os.path.join(self.folder, kind)
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            os.makedirs(folder, exist_ok=True)
            shutil.copyfile(source, path)
        return path

    def test_real_files_for_each_kind_of_python(self):
        for kind, python, message in CASES:
            with self.subTest(file=kind, python=python):
                path = self.file(kind)
                if message is None:
                    self.assertEqual(vossfilters.check_library_file(path, python), python)
                else:
                    with self.assertRaises(vossfilters.LibraryFileError) as raised:
                        vossfilters.check_library_file(path, python)
                    self.assertEqual(str(raised.exception), f"{message} ({path})")

    def test_every_linux_library_of_the_build_suits_this_python(self):
        folder = os.path.dirname(os.path.realpath(LIBRARY))
        libraries = [path for path in glob.glob(os.path.join(folder, "lib*.so*")) if not os.path.islink(path)]
        self.assertTrue(libraries)
        for path in libraries:
            with self.subTest(path=path):
                self.assertEqual(vossfilters.check_library_file(path), this_python())

    def broken_files(self):
        """name -> (path, message pattern) of files that are no library."""
        folder = os.path.join(self.folder, "broken")
        os.makedirs(folder, exist_ok=True)
        files = {}
        with open(os.path.realpath(LIBRARY), "rb") as file:
            library = file.read()
        cut = os.path.join(folder, "libvossfilters.so")
        with open(cut, "wb") as file:
            file.write(library[: len(library) // 3])
        files["cut-short .so"] = (cut, rf"libvossfilters\.so is cut short: {len(library) // 3} bytes, "
                                       r"where its own headers need [0-9]+ \(an incomplete download or copy\?\)")
        header_only = os.path.join(folder, "header", "libvossfilters.so")
        os.makedirs(os.path.dirname(header_only))
        with open(header_only, "wb") as file:
            file.write(library[:40])
        files["ELF header cut at 40 bytes"] = (header_only, r"libvossfilters\.so is cut short: 40 bytes, "
                                                            r"where its own headers need 64 ")
        text = os.path.join(folder, "text", "libvossfilters.so")
        os.makedirs(os.path.dirname(text))
        with open(text, "w") as file:
            file.write("version https://git-lfs.github.com/spec/v1\noid sha256:0\nsize 59824\n")
        files["text file"] = (text, r"libvossfilters\.so is not a shared library: neither an ELF, PE nor "
                                    r"Mach-O file \(it starts with b'version https://'\)")
        empty = os.path.join(folder, "empty", "libvossfilters.so")
        os.makedirs(os.path.dirname(empty))
        open(empty, "wb").close()
        files["empty file"] = (empty, r"libvossfilters\.so is empty: not a library file")
        return files

    def test_files_that_are_no_library(self):
        files = self.broken_files()
        try:
            dll_path = self.file("win64")
        except unittest.SkipTest:
            dll_path = None
        if dll_path:
            with open(dll_path, "rb") as file:
                data = file.read()
            cut = os.path.join(self.folder, "broken", "vossfilters.dll")
            with open(cut, "wb") as file:
                file.write(data[:4096])
            files["cut-short DLL"] = (cut, r"vossfilters\.dll is cut short: 4096 bytes, where its own headers "
                                           r"need [0-9]+ ")
        for name, (path, pattern) in files.items():
            with self.subTest(name):
                for check in (lambda: read_header(path), lambda: vossfilters.Library(path)):
                    with self.assertRaises(vossfilters.LibraryFileError) as raised:
                        check()
                    self.assertRegex(str(raised.exception), "^" + pattern)
                    self.assertIn(path, str(raised.exception))

    def test_library_checks_before_loading_from_every_source(self):
        """A 32-bit DLL reached by a path given to load() and by
        VOSSFILTERS_LIBRARY: the check's message, not the loader's (the file
        inside an installed package: the wheels' test)."""
        for kind, bits, machine in (("win32", 32, "x86"), ("win64", 64, "x86-64")):
            with self.subTest(kind):
                path = self.file(kind)
                with self.assertRaisesRegex(vossfilters.LibraryFileError,
                                            re.escape(f"vossfilters.dll is a {bits}-bit ({machine}) DLL; "
                                                      f"this Python is")):
                    vossfilters.load(path)
        self.assertEqual(vossfilters.Library(self.file("so")).path, self.file("so"))
        path = self.file("win32")
        expected = re.escape("vossfilters.dll is a 32-bit (x86) DLL; this Python is")
        saved = os.environ.get(vossfilters.LIBRARY_ENV)
        os.environ[vossfilters.LIBRARY_ENV] = path
        try:
            with self.assertRaisesRegex(vossfilters.LibraryFileError, expected):
                vossfilters.Library()
        finally:
            if saved is None:
                del os.environ[vossfilters.LIBRARY_ENV]
            else:
                os.environ[vossfilters.LIBRARY_ENV] = saved
        self.assertIsInstance(vossfilters.LibraryFileError("x"), OSError)

    def test_the_stream_library_is_checked_too(self):
        """The stream library, found beside the main one or named by
        VOSSFILTERS_STREAM_LIBRARY, goes through the same check."""
        path = self.file("win64")
        saved = os.environ.get(vossfilters.STREAM_LIBRARY_ENV)
        os.environ[vossfilters.STREAM_LIBRARY_ENV] = path
        try:
            with self.assertRaisesRegex(vossfilters.LibraryFileError,
                                        re.escape("vossfilters.dll is a 64-bit (x86-64) DLL; this Python is")):
                vossfilters.Library(LIBRARY).streams()
        finally:
            if saved is None:
                del os.environ[vossfilters.STREAM_LIBRARY_ENV]
            else:
                os.environ[vossfilters.STREAM_LIBRARY_ENV] = saved

    def test_a_library_of_another_platform_in_the_package_is_named(self):
        """A wheel of another platform leaves its library file in the package
        folder: the search finds no file of this platform and says what that
        one is, instead of "not found"."""
        macho = os.path.join(self.folder, "libvossfilters.dylib")
        with open(macho, "wb") as file:
            file.write(b"\xcf\xfa\xed\xfe\x07\x00\x00\x01" + bytes(56))  # a 64-bit x86-64 Mach-O header
        files = {"Mach-O": (macho, "libvossfilters.dylib is a 64-bit (x86-64) Mach-O library")}
        try:
            files["win32 DLL"] = (self.file("win32"), "vossfilters.dll is a 32-bit (x86) DLL; this Python is")
        except unittest.SkipTest:
            pass
        for kind, (source, message) in files.items():
            with self.subTest(kind), tempfile.TemporaryDirectory() as folder:
                package = os.path.join(folder, "vossfilters")
                shutil.copytree(os.path.dirname(vossfilters.__file__), package,
                                ignore=shutil.ignore_patterns("__pycache__", "*.so", "*.so.*", "*.dll", "*.dylib"))
                shutil.copyfile(source, os.path.join(package, os.path.basename(source)))
                env = {k: v for k, v in os.environ.items() if k != vossfilters.LIBRARY_ENV}
                env["PYTHONPATH"] = folder
                result = subprocess.run([sys.executable, "-c", "import vossfilters; vossfilters.voss([1.0], 20, 1)"],
                                        env=env, cwd=folder, capture_output=True, text=True, timeout=60)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn("LibraryFileError: " + message, result.stderr)
                self.assertNotIn("not found", result.stderr)

    def test_missing_file(self):
        path = os.path.join(self.folder, "nothing", "libvossfilters.so")
        with self.assertRaises(FileNotFoundError) as raised:
            vossfilters.Library(path)
        self.assertIn(path, str(raised.exception))


if __name__ == "__main__":
    unittest.main()
