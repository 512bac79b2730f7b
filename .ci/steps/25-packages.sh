#!/usr/bin/env bash
# The release packages, built with CPack from the trees of the earlier steps
# (tests/run.sh: build/default; 20-windows.sh: build/win32, build/win64;
# 22-aarch64.sh: build/aarch64), and collected in build/packages/:
#   vossfilters-<version>-win32.zip, -win64.zip, -linux-x86_64.tar.gz,
#   -linux-aarch64.tar.gz
# CPack's ZIP and TGZ generators write the archives themselves (no zip tool
# needed). Each package is then listed; the release_package test of every
# build has already unpacked it, checked what its libraries import and run
# its example hosts and reference vectors (under Wine or QEMU for the cross
# builds).
set -euo pipefail
cd "$(dirname "$0")/../.."

out=build/packages
rm -rf "${out}"
mkdir -p "${out}"
for preset in default win32 win64 aarch64; do
    # Up to date after the earlier steps, so this costs seconds; it makes the
    # step work on its own too.
    cmake --preset "${preset}" >/dev/null
    cmake --build --preset "${preset}" >/dev/null
    cpack --config "build/${preset}/CPackConfig.cmake" -B "build/${preset}/packages"
    cp build/"${preset}"/packages/vossfilters-*.{zip,tar.gz} "${out}/" 2>/dev/null || true
done

shopt -s nullglob
packages=("${out}"/*)
if ((${#packages[@]} != 4)); then
    echo "expected 4 packages in ${out}, found: ${packages[*]}" >&2
    exit 1
fi
for package in "${packages[@]}"; do
    echo "== ${package} ($(stat -c %s "${package}") bytes)"
    cmake -E tar tf "${package}"
done
