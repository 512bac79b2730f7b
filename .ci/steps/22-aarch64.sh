#!/usr/bin/env bash
# Linux on 64-bit Arm: cross-built with Debian's g++-aarch64-linux-gnu
# (preset aarch64, cmake/aarch64-linux-gnu.cmake) and the whole suite run
# under qemu-aarch64-static through CTest (CMAKE_CROSSCOMPILING_EMULATOR):
# the reference vectors, the kernels' doubles, the differential and stream
# tests, the hostile floating-point states (FPCR and FPSR), the example hosts,
# the release tarball unpacked and run, what both libraries import and that
# their code holds no fused multiply-add (read with the cross objdump). The
# lanes of many series run the portable path there. No timing is taken:
# QEMU's says nothing of an Arm processor's. Installs the cross compiler,
# QEMU, GoogleTest's sources (built for the target), CMake and make first if
# they are missing.
set -euo pipefail
cd "$(dirname "$0")/../.."

source tests/apt.sh  # apt_update, apt_install, apt_missing: waiting for another apt run

packages=(g++-aarch64-linux-gnu qemu-user-static googletest cmake make)
missing=()
apt_missing "${packages[@]}"
if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    apt_update -qq
    apt_install -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
echo "$(aarch64-linux-gnu-g++ --version | head -n 1), $(qemu-aarch64-static --version | head -n 1)"

started=${SECONDS}
cmake --preset aarch64 >/dev/null
cmake --build --preset aarch64
echo "-- built in $((SECONDS - started)) s"
started=${SECONDS}
ctest --preset aarch64
echo "-- the suite under qemu-aarch64-static in $((SECONDS - started)) s"
