#!/usr/bin/env bash
# The whole test suite under AddressSanitizer + UndefinedBehaviorSanitizer,
# then the threaded tests under ThreadSanitizer (GCC; presets asan, tsan).
# Any finding aborts its test program, which fails the step.
set -euo pipefail
cd "$(dirname "$0")/../.."

source tests/apt.sh  # apt_update, apt_install: waiting for another apt run

# GCC's sanitizer run-times come with g++ (libasan, libubsan, libtsan); the
# suite needs GoogleTest, the build CMake and make (the presets' generator).
# Installed only when missing.
need=()
for pkg in g++ cmake make libgtest-dev; do
    dpkg -s "${pkg}" >/dev/null 2>&1 || need+=("${pkg}")
done
if ((${#need[@]})); then
    apt_update -qq
    apt_install -qq "${need[@]}"
fi

export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

echo "-- ASan + UBSan: the whole suite"
cmake --preset asan
cmake --build --preset asan
ctest --preset asan

echo "-- TSan: concurrent calls"
cmake --preset tsan
cmake --build --preset tsan
# ThreadSanitizer's fixed memory layout can clash with a kernel's large mmap
# randomisation; running without address randomisation avoids that.
if command -v setarch >/dev/null 2>&1 && setarch "$(uname -m)" -R true 2>/dev/null; then
    setarch "$(uname -m)" -R ctest --preset tsan
else
    ctest --preset tsan
fi
