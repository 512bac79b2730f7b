#!/usr/bin/env bash
# The test command: configures, builds and runs the whole Linux suite through
# CTest from any checkout, fresh or not. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

source tests/apt.sh  # apt_update, apt_install: waiting for another apt run

# What the suites need, in groups: each group's Debian packages and why. As
# root, the missing ones are named with their reason and then installed with
# apt-get; when everything is present nothing goes online. --core (for a
# machine where you would rather not install the optional ones) checks and
# installs only the first group and leaves the optional suites out; CI runs
# them all.
core=0
case ${1:-} in
    --core) core=1 ;;
    "") ;;
    *) echo "usage: bash tests/run.sh [--core]" >&2; exit 2 ;;
esac
missing=()
reasons=()
need() {  # need REASON PACKAGE:CHECK...: the packages whose check fails
    local reason=$1 package entry
    local group=()
    shift
    for entry in "$@"; do
        package=${entry%%:*}
        bash -c "${entry#*:}" >/dev/null 2>&1 || group+=("${package}")
    done
    if ((${#group[@]})); then
        missing+=("${group[@]}")
        reasons+=("  ${group[*]}: ${reason}")
    fi
}
need "the build and the library's own tests (C and C++, the example host, the installed package)" \
    "g++:command -v g++" "cmake:command -v cmake" "make:command -v make" \
    "libgtest-dev:test -f /usr/include/gtest/gtest.h" "pkg-config:command -v pkg-config"
# The optional suites. Debian's Python with these modules: the Python
# package's tests, its wheel, the dask example and the property tests.
python_module() { echo "python3-$1:/usr/bin/python3 -c 'import ${2:-$1}'"; }
optional=("$(python_module numpy)" "$(python_module pandas)" "$(python_module dask dask.dataframe)"
          "$(python_module distributed)" "$(python_module setuptools)" "$(python_module wheel)"
          "python3-venv:/usr/bin/python3 -c 'import ensurepip'" "$(python_module hypothesis)")
if ((!core)); then
    need "the Python package's suite (numpy, pandas, dask, Hypothesis; its wheel in a venv)" "${optional[@]}"
    need "a Free Pascal host and the Pascal unit (its sources make the win32 and win64 run-time units)" \
        "fp-compiler:command -v fpc" "fpc-source:compgen -G '/usr/share/fpcsrc/*/rtl/win32/buildrtl.pp'"
    need "the C# binding's tests" "mono-mcs:command -v mcs" "mono-runtime:command -v mono"
fi
if ((${#missing[@]})); then
    if [[ $(id -u) -eq 0 ]] && command -v apt-get >/dev/null 2>&1; then
        echo "Installing ${#missing[@]} Debian packages the tests need, with apt-get:"
        printf '%s\n' "${reasons[@]}"
        ((core)) || echo "(bash tests/run.sh --core installs only the first group and skips the optional suites)"
        export DEBIAN_FRONTEND=noninteractive
        apt_update -qq
        apt_install -qq --no-install-recommends "${missing[@]}" >/dev/null
    else
        echo "warning: missing, and not root to install them; the tests needing them will fail:" >&2
        printf '%s\n' "${reasons[@]}" >&2
    fi
fi

cmake --preset default
cmake --build --preset default
if ((core)); then
    ctest --preset default -E '^(python_|example_python$|example_bar_by_bar$|example_screen_universe$|pascal_|dotnet_)'
else
    ctest --preset default
fi
