#!/usr/bin/env bash
# The test command: configures, builds and runs the whole Linux suite through
# CTest from any checkout, fresh or not. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

# Beyond the compiler, CMake and GoogleTest the suite needs Debian's Python
# with numpy (the Python wrapper) and pkg-config (the installed package). As
# root they are installed when missing; when present nothing goes online.
missing=()
/usr/bin/python3 -c 'import numpy' >/dev/null 2>&1 || missing+=(python3-numpy)
command -v pkg-config >/dev/null 2>&1 || missing+=(pkg-config)
if ((${#missing[@]})); then
    if [[ $(id -u) -eq 0 ]] && command -v apt-get >/dev/null 2>&1; then
        echo "Installing ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq
        apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    else
        echo "warning: ${missing[*]} missing and not root; the tests needing them will fail" >&2
    fi
fi

cmake --preset default
cmake --build --preset default
ctest --preset default
