#!/usr/bin/env bash
# The library built in a hostile environment: -ffast-math and its parts in
# CFLAGS and CXXFLAGS, as a distribution's, a package profile's or a user's
# settings may carry them. The library's own options undo them, so the
# kernels' doubles, the reference vectors and the many-series calls must come
# out bit for bit as in every other build.
set -euo pipefail
cd "$(dirname "$0")/../.."

tree=build/fast-math-environment
hostile="-O3 -ffast-math -funsafe-math-optimizations -ffinite-math-only -fassociative-math -freciprocal-math -ffp-contract=fast"
programs=(test_kernel_doubles test_reference_vectors test_worked_examples test_differential)
CFLAGS="${hostile}" CXXFLAGS="${hostile}" cmake -S . -B "${tree}" -G "Unix Makefiles" \
    -DCMAKE_BUILD_TYPE=Release -DVOSSFILTERS_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "${tree}" -j 8 --target "${programs[@]}" >/dev/null
for program in "${programs[@]}"; do
    echo "-- ${program}, built with ${hostile}"
    "${tree}/bin/${program}" --gtest_brief=1
done
