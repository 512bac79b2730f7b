#!/usr/bin/env bash
# The whole test suite under AddressSanitizer + UndefinedBehaviorSanitizer,
# then the threaded tests under ThreadSanitizer (GCC; presets asan, tsan).
# Any finding aborts its test program, which fails the step.
set -euo pipefail
cd "$(dirname "$0")/../.."

# Every apt-get waits up to 10 minutes for another apt run to finish
# (DPkg::Lock::Timeout). That option does not cover the package lists' lock
# that "apt-get update" takes, so update is retried while that lock is held.
apt_update() {
    local try output
    for try in {1..60}; do
        if output=$(apt-get -o DPkg::Lock::Timeout=600 update "$@" 2>&1); then
            [[ -z ${output} ]] || echo "${output}"
            return 0
        fi
        grep -q "Could not get lock" <<<"${output}" || break
        ((try > 1)) || echo "waiting for another apt run to release the package lists"
        sleep 10
    done
    echo "${output}" >&2
    return 1
}

# GCC's sanitizer run-times come with g++ (libasan, libubsan, libtsan); the
# suite needs GoogleTest. Installed only when missing.
need=()
for pkg in g++ cmake libgtest-dev; do
    dpkg -s "${pkg}" >/dev/null 2>&1 || need+=("${pkg}")
done
if ((${#need[@]})); then
    apt_update -qq
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${need[@]}"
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
