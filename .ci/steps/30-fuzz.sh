#!/usr/bin/env bash
# A bounded fuzz run of both entry points (Clang, libFuzzer, ASan + UBSan;
# preset fuzz). FUZZ_SECONDS sets its length (default 60). Any finding fails
# the step; the crashing input is kept under build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${FUZZ_SECONDS:-60}"

# Clang with its fuzzer and sanitizer run-times (libclang-rt-<version>-dev on
# Debian), GoogleTest for the rest of the tree's configure step.
need=()
command -v clang++ >/dev/null 2>&1 || need+=(clang)
dpkg -s libgtest-dev >/dev/null 2>&1 || need+=(libgtest-dev)
dpkg -s cmake >/dev/null 2>&1 || need+=(cmake)
if ((${#need[@]})); then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
fi
if [[ ! -e "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a)" ]] &&
   [[ ! -e "$(clang++ -print-runtime-dir)/libclang_rt.fuzzer-x86_64.a" ]]; then
    major="$(clang++ -dumpversion | cut -d. -f1)"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "libclang-rt-${major}-dev"
fi

cmake --preset fuzz
cmake --build --preset fuzz
ctest --test-dir build/fuzz --output-on-failure -R '^fuzz_seed_corpus$'

work=build/fuzz/corpus-run
rm -rf "${work}" build/fuzz/artifacts
mkdir -p "${work}" build/fuzz/artifacts
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# One input is at most 3 encoded integers (15 bytes) and 1024 floats.
status=0
build/fuzz/bin/fuzz_filters -max_total_time="${seconds}" -max_len=4111 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=build/fuzz/artifacts/ \
    "${work}" tests/fuzz/corpus 2>build/fuzz/fuzz.log || status=$?
grep -E '^(Done|stat::number_of_executed_units|#[0-9]+ +DONE)' build/fuzz/fuzz.log || true
if ((status != 0)); then
    tail -n 60 build/fuzz/fuzz.log
    echo "fuzzing found a fault (exit ${status}); inputs in build/fuzz/artifacts/" >&2
    exit 1
fi
