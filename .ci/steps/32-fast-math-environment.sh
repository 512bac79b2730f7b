#!/usr/bin/env bash
# The library built in a hostile environment: -ffast-math and its parts in
# CFLAGS and CXXFLAGS, as a distribution's, a package profile's or a user's
# settings may carry them, with GCC and (where installed) Clang. The
# library's own options undo them, so the kernels' doubles, the reference
# vectors and the many-series calls must come out bit for bit as in every
# other build, loading the libraries must leave the process's floating-point
# state alone (no crtfastmath.o), and the libraries must import only what
# tests/system_imports.txt gives them and hold no fused multiply-add.
set -euo pipefail
cd "$(dirname "$0")/../.."

hostile="-O3 -ffast-math -funsafe-math-optimizations -ffinite-math-only -fassociative-math -freciprocal-math -ffp-contract=fast"
programs=(test_kernel_doubles test_reference_vectors test_worked_examples test_differential
          test_floating_point_environment test_streams)
compilers=("gcc g++")
command -v clang++ >/dev/null 2>&1 && compilers+=("clang clang++")
for pair in "${compilers[@]}"; do
    read -r cc cxx <<<"${pair}"
    tree=build/fast-math-environment-${cc}
    CC=${cc} CXX=${cxx} CFLAGS="${hostile}" CXXFLAGS="${hostile}" cmake -S . -B "${tree}" -G "Unix Makefiles" \
        -DCMAKE_BUILD_TYPE=Release -DVOSSFILTERS_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build "${tree}" -j 8 --target "${programs[@]}" >/dev/null
    for program in "${programs[@]}"; do
        echo "-- ${program}, built by ${cxx} with ${hostile}"
        "${tree}/bin/${program}" --gtest_brief=1
    done
    # crtfastmath.o brings a constructor of its own, set_fast_math: neither
    # library may carry it.
    for library in "${tree}"/bin/libvossfilters.so "${tree}"/bin/libvossfilters_stream.so; do
        if nm "${library}" | grep -q set_fast_math; then
            echo "${library} sets flush-to-zero when it is loaded (crtfastmath.o linked in)" >&2
            exit 1
        fi
    done
    echo "-- ${cxx}: neither library runs code of its own at load"
    # Nor does either take anything else from the system (libm, a C++
    # run-time, the C library's errno) or hold a fused multiply-add.
    cmake -DOBJDUMP=objdump -DDIR="${tree}/bin" -P tests/check_linux_abi.cmake
    for library in "${tree}"/bin/libvossfilters.so "${tree}"/bin/libvossfilters_stream.so; do
        cmake -DOBJDUMP=objdump -DLIBRARY="${library}" -P tests/check_fused_multiply_add.cmake
    done
done
