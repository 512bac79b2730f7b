#!/usr/bin/env bash
# The Python package as its ecosystem builds and checks one:
# - python/build_wheels.sh: the sdist, and from it the three wheels through
#   the build backend (the Windows ones cross-compiled with MinGW-w64), then
#   `auditwheel show` (the Linux wheel manylinux2014 compatible) and
#   `twine check --strict` on all four, into build/packages/ beside the zips;
# - mypy --strict on the package, with the newest pinned numpy, pandas
#   (pandas-stubs) and polars;
# - the package's header check on the real files of the trees;
# - tests/python/test_wheels.py: each wheel as users install it (pip --target
#   for each platform, the Windows DLLs under Wine over the reference vectors,
#   the Linux wheel in fresh venvs with the oldest and the newest pinned
#   numpy and pandas, without and with polars and pyarrow, running the Python
#   suite there).
# Everything Python comes pinned with hashes from python/requirements/, into
# venvs under build/venvs/ and the wheelhouse build/wheelhouse/ (kept between
# runs: only a changed pin is fetched again).
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/apt.sh  # apt_update, apt_install: waiting for another apt run

# Debian's Python with venv (the venvs' base) and numpy and pandas (the
# header check runs with them); installed here only when missing.
missing=()
for need in ensurepip:python3-venv numpy:python3-numpy pandas:python3-pandas; do
    /usr/bin/python3 -c "import ${need%%:*}" >/dev/null 2>&1 || missing+=("${need#*:}")
done
if ((${#missing[@]})); then
    apt_update -qq
    apt_install -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
fi
# The trees whose example hosts run the Windows wheels' DLLs under Wine.
for tree in default win32 win64; do
    [[ -f build/${tree}/CMakeCache.txt ]] || cmake --preset "${tree}" >/dev/null
    cmake --build --preset "${tree}" >/dev/null
done

started=${SECONDS}
# The release packages that .ci/steps/25-packages.sh put there before: each
# must still be there beside the sdist and wheels.
shopt -s nullglob
packages=(build/packages/vossfilters-*-{win32.zip,win64.zip,linux-*.tar.gz})
shopt -u nullglob
bash python/build_wheels.sh build/packages
for package in "${packages[@]}"; do
    if [[ ! -f ${package} ]]; then
        echo "python/build_wheels.sh removed ${package} from build/packages/" >&2
        exit 1
    fi
done
echo "-- the sdist and wheels built and checked in $((SECONDS - started)) s;" \
    "beside them still: ${packages[*]:-no release packages (.ci/steps/25-packages.sh not run)}"

started=${SECONDS}
requirements=python/requirements
newest=build/venvs/newest
if [[ ! -x ${newest}/bin/mypy ]] || ! cmp -s "${requirements}/newest.txt" "${newest}/requirements.txt"; then
    rm -rf "${newest}"
    /usr/bin/python3 -m venv "${newest}"
    "${newest}/bin/python" -m pip download -q --require-hashes --only-binary=:all: -d build/wheelhouse \
        -r "${requirements}/newest.txt"
    "${newest}/bin/python" -m pip install -q --no-index --find-links build/wheelhouse --require-hashes \
        --only-binary=:all: -r "${requirements}/newest.txt"
    cp "${requirements}/newest.txt" "${newest}/requirements.txt"
fi
echo "-- mypy --strict ($("${newest}/bin/mypy" --version))"
"${newest}/bin/mypy" --strict
echo "-- mypy in $((SECONDS - started)) s"

cd tests/python
export PYTHONPATH=${PWD}/../../python PYTHONDONTWRITEBYTECODE=1
export VOSSFILTERS_LIBRARY=${PWD}/../../build/default/bin/libvossfilters.so
echo "-- the header check on the built files"
VOSSFILTERS_REQUIRE_DLLS=1 VOSSFILTERS_WIN32_DLL=${PWD}/../../build/win32/bin/vossfilters.dll \
    VOSSFILTERS_WIN64_DLL=${PWD}/../../build/win64/bin/vossfilters.dll \
    /usr/bin/python3 -m unittest test_library_files
echo "-- the wheels, installed"
started=${SECONDS}
VOSSFILTERS_WHEELS=${PWD}/../../build/packages /usr/bin/python3 -m unittest -v test_wheels
echo "-- the wheels' tests in $((SECONDS - started)) s"
