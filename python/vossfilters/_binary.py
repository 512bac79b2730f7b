"""What a library file was built for, read from its header before any loader
sees it: the PE machine type of a Windows DLL, the class and machine of an
ELF shared object, the CPU type of a Mach-O file. A file for another
processor or bitness than this Python, or no library at all, gives a
LibraryFileError that names both sides instead of the loader's bare OSError.
"""
from __future__ import annotations

import os
import platform
import struct
import sys
from typing import BinaryIO, NamedTuple, Optional, Union

PathLike = Union[str, "os.PathLike[str]"]


class LibraryFileError(OSError):
    """A library file that this Python cannot load: built for another
    processor, bitness or system, or not a shared library at all."""


class Binary(NamedTuple):
    """What a file's header says: system "windows", "linux" (ELF) or "macos",
    bits 32 or 64, machine such as "x86" or "x86-64"."""
    system: str
    bits: int
    machine: str

    def describe(self) -> str:
        kind = {"windows": "DLL", "linux": "ELF library", "macos": "Mach-O library"}[self.system]
        return f"a {self.bits}-bit ({self.machine}) {kind}"


# The machine fields of each format, as this package names the processors.
_PE_MACHINES = {0x014C: ("x86", 32), 0x8664: ("x86-64", 64), 0xAA64: ("arm64", 64),
                0x01C4: ("arm", 32), 0x0200: ("ia64", 64)}
_ELF_MACHINES = {3: "x86", 62: "x86-64", 40: "arm", 183: "arm64", 8: "mips", 20: "powerpc",
                 21: "powerpc64", 22: "s390", 243: "riscv", 2: "sparc", 43: "sparc64"}
_MACHO_MACHINES = {7: "x86", 0x01000007: "x86-64", 12: "arm", 0x0100000C: "arm64",
                   18: "powerpc", 0x01000012: "powerpc64"}
_ELF_SHARED_OBJECT = 3
_PE_DLL = 0x2000


def this_python() -> Binary:
    """The system, bitness and processor of the running Python: the pointer
    size gives the bitness (a 32-bit Python on 64-bit Windows reports the
    machine as AMD64)."""
    bits = struct.calcsize("P") * 8
    if sys.platform == "win32":
        system = "windows"
    elif sys.platform == "darwin":
        system = "macos"
    else:
        system = "linux"
    machine = platform.machine().lower()
    if machine in ("x86_64", "amd64", "i386", "i486", "i586", "i686", "x86", "i86pc"):
        machine = "x86-64" if bits == 64 else "x86"
    elif machine in ("aarch64", "arm64", "armv8l") or machine.startswith("arm"):
        machine = "arm64" if bits == 64 else "arm"
    elif machine == "ppc64le" or machine == "ppc64":
        machine = "powerpc64"
    elif machine == "s390x":
        machine = "s390"
    elif machine.startswith("riscv"):
        machine = "riscv"
    return Binary(system, bits, machine)


def _describe_python(python: Binary) -> str:
    system = {"windows": "Windows", "linux": "Linux", "macos": "macOS"}[python.system]
    return f"this Python is {python.bits}-bit ({python.machine}) on {system}"


def _cut_short(name: str, size: int, needed: int, path: str) -> LibraryFileError:
    return LibraryFileError(f"{name} is cut short: {size} bytes, where its own headers need {needed} "
                            f"(an incomplete download or copy?) ({path})")


def _elf(head: bytes, file: BinaryIO, size: int, name: str, path: str) -> Binary:
    bits = {1: 32, 2: 64}.get(head[4]) if len(head) > 5 else None
    order = {1: "<", 2: ">"}.get(head[5]) if len(head) > 5 else None
    if bits is None or order is None:
        raise LibraryFileError(f"{name} has an ELF header of unknown class or byte order ({path})")
    header_size = 64 if bits == 64 else 52
    if size < header_size:
        raise _cut_short(name, size, header_size, path)
    kind, machine = struct.unpack_from(order + "HH", head, 16)
    if kind != _ELF_SHARED_OBJECT:
        raise LibraryFileError(f"{name} is an ELF file but not a shared library (type {kind}) ({path})")
    # The program headers, and every segment they map, lie inside the file.
    if bits == 64:
        table, = struct.unpack_from(order + "Q", head, 32)
        entry, count = struct.unpack_from(order + "HH", head, 54)
        layout, fields = order + "IIQQQQ", (2, 5)  # p_offset, p_filesz
    else:
        table, = struct.unpack_from(order + "I", head, 28)
        entry, count = struct.unpack_from(order + "HH", head, 42)
        layout, fields = order + "IIIII", (1, 4)
    end = table + entry * count
    if end > size:
        raise _cut_short(name, size, end, path)
    file.seek(table)
    headers = file.read(entry * count)
    for index in range(count):
        values = struct.unpack_from(layout, headers, index * entry)
        end = max(end, values[fields[0]] + values[fields[1]])
    if end > size:
        raise _cut_short(name, size, end, path)
    return Binary("linux", bits, _ELF_MACHINES.get(machine, f"ELF machine {machine}"))


def _pe(head: bytes, file: BinaryIO, size: int, name: str, path: str) -> Binary:
    if size < 64:
        raise _cut_short(name, size, 64, path)
    offset, = struct.unpack_from("<I", head, 0x3C)
    file.seek(offset)
    pe = file.read(26)  # the signature, the file header, the optional header's magic
    if len(pe) < 26:
        raise _cut_short(name, size, offset + 26, path)
    if pe[:4] != b"PE\0\0":
        raise LibraryFileError(f"{name} starts like a Windows program but has no PE header: not a DLL ({path})")
    machine, sections = struct.unpack_from("<HH", pe, 4)
    optional, characteristics = struct.unpack_from("<HH", pe, 20)
    if not characteristics & _PE_DLL:
        raise LibraryFileError(f"{name} is a Windows program, not a DLL ({path})")
    # The section table, and every section's data, lie inside the file.
    table = offset + 24 + optional
    end = table + 40 * sections
    if end > size:
        raise _cut_short(name, size, end, path)
    file.seek(table)
    headers = file.read(40 * sections)
    for index in range(sections):
        raw_size, raw_offset = struct.unpack_from("<II", headers, index * 40 + 16)
        if raw_size:
            end = max(end, raw_offset + raw_size)
    if end > size:
        raise _cut_short(name, size, end, path)
    magic, = struct.unpack_from("<H", pe, 24)
    named, bits = _PE_MACHINES.get(machine, (f"PE machine 0x{machine:04x}", 64 if magic == 0x20B else 32))
    return Binary("windows", bits, named)


def read_header(path: PathLike) -> Binary:
    """What the file at `path` was built for, from its headers; a
    LibraryFileError for a file that is no shared library (text, an
    executable) or is cut short, FileNotFoundError for no file."""
    path = os.fspath(path)
    name = os.path.basename(path)
    try:
        with open(path, "rb") as file:
            size = os.fstat(file.fileno()).st_size
            head = file.read(64)
            if head[:4] == b"\x7fELF":
                return _elf(head, file, size, name, path)
            if head[:2] == b"MZ":
                return _pe(head, file, size, name, path)
    except FileNotFoundError:
        raise FileNotFoundError(f"cannot load the vossfilters library {path!r}: there is no such file") from None
    except IsADirectoryError:
        raise LibraryFileError(f"{path} is a folder, not a library file") from None
    except PermissionError as error:
        raise LibraryFileError(f"{path} cannot be read: {error.strerror}") from None
    if len(head) >= 8 and head[:4] in (b"\xfe\xed\xfa\xce", b"\xce\xfa\xed\xfe",
                                       b"\xfe\xed\xfa\xcf", b"\xcf\xfa\xed\xfe"):
        order = ">" if head[0] == 0xFE else "<"
        bits = 64 if head[:4] in (b"\xfe\xed\xfa\xcf", b"\xcf\xfa\xed\xfe") else 32
        cpu, = struct.unpack_from(order + "I", head, 4)
        return Binary("macos", bits, _MACHO_MACHINES.get(cpu, f"Mach-O CPU type {cpu}"))
    if not head:
        raise LibraryFileError(f"{name} is empty: not a library file ({path})")
    raise LibraryFileError(f"{name} is not a shared library: neither an ELF, PE nor Mach-O file "
                           f"(it starts with {head[:16]!r}) ({path})")


def _advice(library: Binary, python: Binary) -> str:
    if python.system == "windows":
        if python.machine == "x86-64":
            return "use the win_amd64 wheel or the 64-bit DLL"
        if python.machine == "x86":
            return "use the win32 wheel or the 32-bit DLL"
        return f"use a DLL built for {python.machine}"
    if python.system == "linux":
        if python.machine == "x86-64":
            return "use the manylinux2014_x86_64 wheel or a libvossfilters.so built for x86-64"
        return f"use a libvossfilters.so built for {python.machine} (build it from source)"
    return f"use a library built for {python.machine} on macOS (build it from source)"


def check_library_file(path: PathLike, python: Optional[Binary] = None) -> Binary:
    """Reads the header of the library file at `path` and returns what it was
    built for, or raises LibraryFileError when `python` (default: this
    Python) cannot load it. For any library file of the package."""
    python = python or this_python()
    library = read_header(path)
    if library.system == python.system and library.machine == python.machine and library.bits == python.bits:
        return library
    name = os.path.basename(os.fspath(path))
    raise LibraryFileError(f"{name} is {library.describe()}; {_describe_python(python)}: "
                           f"{_advice(library, python)} ({os.fspath(path)})")
