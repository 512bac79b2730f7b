#!/usr/bin/env bash
# The Windows packages: bash packaging/build_windows.sh [--no-tests]
# Cross-builds both DLLs with MinGW-w64 (presets win32 and win64), runs their
# suites under Wine through CTest (not with --no-tests), and writes the zips
# vossfilters-<version>-win32.zip and -win64.zip into build/packages/ with
# CPack. As root it first installs what is missing: the two cross compilers,
# Wine (its 32-bit part needs the i386 architecture), CMake and make. CI runs
# it as its Windows step.
set -euo pipefail
cd "$(dirname "$0")/.."
tests=1
case ${1:-} in
    --no-tests) tests=0 ;;
    "") ;;
    *) echo "usage: bash packaging/build_windows.sh [--no-tests]" >&2; exit 2 ;;
esac

source tests/apt.sh  # apt_update, apt_install, apt_missing: waiting for another apt run

packages=(g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine32:i386 wine64 cmake make)
missing=()
apt_missing "${packages[@]}"
if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386
    fi
    apt_update
    apt_install --no-install-recommends "${missing[@]}"
fi

mkdir -p build/packages
for preset in win32 win64; do
    echo "== ${preset}"
    cmake --preset "${preset}"
    cmake --build --preset "${preset}"
    # A program that Wine fails to start at all (seen once on a brand-new
    # prefix: "ShellExecuteEx failed") gets one more try; a test that runs
    # and fails, fails both times.
    ((tests == 0)) || ctest --preset "${preset}" --repeat until-pass:2
    cpack --config "build/${preset}/CPackConfig.cmake" -B "build/${preset}/packages"
    cp build/"${preset}"/packages/vossfilters-*-"${preset}".zip build/packages/
done
ls -l build/packages/vossfilters-*-win32.zip build/packages/vossfilters-*-win64.zip
