#!/usr/bin/env bash
# The test command: configures, builds and runs the whole Linux suite through
# CTest from any checkout, fresh or not. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

source tests/apt.sh  # apt_update, apt_install: waiting for another apt run

# The build needs g++, CMake and make (the presets' generator is Unix
# Makefiles) and GoogleTest (Debian's libgtest-dev); beyond them the suite
# needs Debian's Python with numpy, pandas, dask.distributed, setuptools,
# wheel, venv and hypothesis (the Python package, its wheel, the cluster
# example and the property tests) and pkg-config (the installed package),
# Free Pascal (a Pascal host and the Pascal unit) with its sources (the
# Windows builds make its win32 and win64 run-time units from them) and
# Mono's C# compiler and run-time (the C# binding). As root they are
# installed when missing; when present nothing goes online.
missing=()
command -v g++ >/dev/null 2>&1 || missing+=(g++)
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v make >/dev/null 2>&1 || missing+=(make)
[[ -f /usr/include/gtest/gtest.h ]] || missing+=(libgtest-dev)
python_needs=(numpy:python3-numpy pandas:python3-pandas dask.dataframe:python3-dask
              distributed:python3-distributed setuptools:python3-setuptools wheel:python3-wheel
              ensurepip:python3-venv hypothesis:python3-hypothesis)
for need in "${python_needs[@]}"; do
    /usr/bin/python3 -c "import ${need%%:*}" >/dev/null 2>&1 || missing+=("${need#*:}")
done
command -v pkg-config >/dev/null 2>&1 || missing+=(pkg-config)
command -v fpc >/dev/null 2>&1 || missing+=(fp-compiler)
compgen -G "/usr/share/fpcsrc/*/rtl/win32/buildrtl.pp" >/dev/null || missing+=(fpc-source)
command -v mcs >/dev/null 2>&1 || missing+=(mono-mcs)
command -v mono >/dev/null 2>&1 || missing+=(mono-runtime)
if ((${#missing[@]})); then
    if [[ $(id -u) -eq 0 ]] && command -v apt-get >/dev/null 2>&1; then
        echo "Installing ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt_update -qq
        apt_install -qq --no-install-recommends "${missing[@]}" >/dev/null
    else
        echo "warning: ${missing[*]} missing and not root; the tests needing them will fail" >&2
    fi
fi

cmake --preset default
cmake --build --preset default
ctest --preset default
