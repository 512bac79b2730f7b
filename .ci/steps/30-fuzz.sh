#!/usr/bin/env bash
# A bounded fuzz run of the four targets (Clang, libFuzzer, ASan + UBSan;
# preset fuzz): fuzz_filters, the two entry points; fuzz_streams, the stream
# library on short inputs; fuzz_many, batches of short series through the
# many-series functions; fuzz_grouped, long tables of up to 255 rows through
# the grouped runs. FUZZ_SECONDS sets each one's length (default 30, 120
# seconds in all).
# Any finding fails the step; the crashing input is kept under
# build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${FUZZ_SECONDS:-30}"
source tests/apt.sh  # apt_update, apt_install: waiting for another apt run

# Clang with its fuzzer and sanitizer run-times (libclang-rt-<version>-dev on
# Debian), GoogleTest for the rest of the tree's configure step, CMake and
# make (the presets' generator).
need=()
command -v clang++ >/dev/null 2>&1 || need+=(clang)
dpkg -s libgtest-dev >/dev/null 2>&1 || need+=(libgtest-dev)
dpkg -s cmake >/dev/null 2>&1 || need+=(cmake)
dpkg -s make >/dev/null 2>&1 || need+=(make)
if ((${#need[@]})); then
    apt_update -qq
    apt_install -qq "${need[@]}"
fi
if [[ ! -e "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a)" ]] &&
   [[ ! -e "$(clang++ -print-runtime-dir)/libclang_rt.fuzzer-x86_64.a" ]]; then
    major="$(clang++ -dumpversion | cut -d. -f1)"
    apt_update -qq
    apt_install -qq "libclang-rt-${major}-dev"
fi

cmake --preset fuzz
cmake --build --preset fuzz
ctest --test-dir build/fuzz --output-on-failure -R '_seed_corpus$'

export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
rm -rf build/fuzz/artifacts
mkdir -p build/fuzz/artifacts
total=0
# fuzz_filters: at most 3 encoded integers (15 bytes) and 1024 floats;
# fuzz_streams: short inputs, many executions; fuzz_many: up to 40 series
# described in 4 bytes each and their values; fuzz_grouped: 8 bytes, a code
# per row and the values of up to 255 rows of two columns.
for target in fuzz_filters:4111 fuzz_streams:256 fuzz_many:2048 fuzz_grouped:1296; do
    name="${target%%:*}"
    work="build/fuzz/corpus-run-${name}"
    rm -rf "${work}"
    mkdir -p "${work}"
    status=0
    "build/fuzz/bin/${name}" -max_total_time="${seconds}" -max_len="${target##*:}" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=build/fuzz/artifacts/ \
        "${work}" "tests/fuzz/corpus/${name}" 2>"build/fuzz/${name}.log" || status=$?
    grep -E '^(Done|stat::number_of_executed_units|#[0-9]+ +DONE)' "build/fuzz/${name}.log" || true
    if ((status != 0)); then
        tail -n 60 "build/fuzz/${name}.log"
        echo "${name} found a fault (exit ${status}); inputs in build/fuzz/artifacts/" >&2
        exit 1
    fi
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "build/fuzz/${name}.log")"
    total=$((total + ${runs:-0}))
done
echo "fuzzing: ${total} executions in all, clean"
