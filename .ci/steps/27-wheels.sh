#!/usr/bin/env bash
# The prebuilt wheels: built from the trees of the earlier steps (tests/run.sh:
# build/default; 20-windows.sh: build/win32, build/win64) into build/packages/
# beside the zips, then tested as users install them (tests/python/test_wheels.py:
# pip --target for each platform, the Windows DLLs under Wine over the
# reference vectors, the Linux wheel in a fresh venv running the Python suite).
# Before that, the package's header check on the real files of the trees.
set -euo pipefail
cd "$(dirname "$0")/../.."

# Debian's Python with pip (for pip install --target), setuptools, wheel and
# venv (tests/run.sh installs most of these with the rest of its needs);
# installed here only when missing.
missing=()
for need in pip:python3-pip setuptools:python3-setuptools wheel:python3-wheel ensurepip:python3-venv numpy:python3-numpy \
            pandas:python3-pandas; do
    /usr/bin/python3 -c "import ${need%%:*}" >/dev/null 2>&1 || missing+=("${need#*:}")
done
if ((${#missing[@]})); then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
for tree in default win32 win64; do
    [[ -f build/${tree}/CMakeCache.txt ]] || cmake --preset "${tree}" >/dev/null
    cmake --build --preset "${tree}" >/dev/null
done

rm -f build/packages/*.whl
bash python/build_wheels.sh build/packages

cd tests/python
export PYTHONPATH=${PWD}/../../python PYTHONDONTWRITEBYTECODE=1
export VOSSFILTERS_LIBRARY=${PWD}/../../build/default/bin/libvossfilters.so
echo "-- the header check on the built files"
VOSSFILTERS_REQUIRE_DLLS=1 VOSSFILTERS_WIN32_DLL=${PWD}/../../build/win32/bin/vossfilters.dll \
    VOSSFILTERS_WIN64_DLL=${PWD}/../../build/win64/bin/vossfilters.dll \
    /usr/bin/python3 -m unittest test_library_files
echo "-- the wheels, installed"
VOSSFILTERS_WHEELS=${PWD}/../../build/packages /usr/bin/python3 -m unittest -v test_wheels
