#!/usr/bin/env bash
# The library built without its AVX path (preset sse2, VOSSFILTERS_AVX=OFF):
# the whole suite, and no 256-bit register anywhere in the shared library.
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --preset sse2
cmake --build --preset sse2
ctest --preset sse2

library=build/sse2/bin/libvossfilters.so
if objdump -d --no-show-raw-insn "${library}" | grep -q ymm; then
    echo "${library} uses AVX registers:" >&2
    objdump -d --no-show-raw-insn "${library}" | grep ymm | head >&2
    exit 1
fi
echo "${library}: SSE2 only"
