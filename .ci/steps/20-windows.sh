#!/usr/bin/env bash
# The Windows DLLs: cross-built with MinGW-w64 (presets win32 and win64) and
# tested under Wine through CTest. Installs the cross compilers, Wine, CMake
# and make first if they are missing (Wine's 32-bit part needs the i386
# architecture).
set -euo pipefail
cd "$(dirname "$0")/../.."

source tests/apt.sh  # apt_update, apt_install: waiting for another apt run

packages=(g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine32:i386 wine64 cmake make)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "${package}" 2>/dev/null | grep -q "install ok installed" || missing+=("${package}")
done
if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386
    fi
    apt_update
    apt_install --no-install-recommends "${missing[@]}"
fi

for preset in win32 win64; do
    echo "== ${preset}"
    cmake --preset "${preset}"
    cmake --build --preset "${preset}"
    # A program that Wine fails to start at all (seen once on a brand-new
    # prefix: "ShellExecuteEx failed") gets one more try; a test that runs
    # and fails, fails both times.
    ctest --preset "${preset}" --repeat until-pass:2
done
