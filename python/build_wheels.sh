#!/usr/bin/env bash
# python/build_wheels.sh [OUT]
# The source distribution and the three wheels, all through the build backend
# (scikit-build-core, pyproject.toml), into OUT (default build/packages):
#   vossfilters-<version>.tar.gz                               the sdist
#   vossfilters-<version>-py3-none-manylinux2014_x86_64.whl   Linux x86-64, glibc 2.17+
#   vossfilters-<version>-py3-none-win32.whl                  MinGW-w64 cross build (cmake/mingw-w64-i686.cmake)
#   vossfilters-<version>-py3-none-win_amd64.whl              MinGW-w64 cross build (cmake/mingw-w64-x86_64.cmake)
# Each wheel is built from the sdist, so the sdist is proven to build. The
# Windows wheels go through the backend too: its toolchain-file setting runs
# the same cross toolchains as the win32 and win64 presets, and its wheel.tags
# setting names the platform (the backend would otherwise tag them for the
# machine it runs on); VOSSFILTERS_WINE=OFF spares them the Wine prefix that
# a cross build makes for its tests, which these builds do not have. The
# Linux wheel is built with the machine's tag (linux_x86_64); it takes the
# manylinux2014 tag only after `auditwheel show` finds it manylinux_2_17
# compatible (no library outside the policy, no symbol version newer than it
# allows), and the script fails otherwise. Each wheel's libraries must import
# exactly what tests/system_imports.txt gives them.
# Then `twine check --strict` on everything built.
#
# The tools (build, auditwheel, twine, wheel) and the backend come pinned with
# hashes from python/requirements/ (tools.txt, build.txt): a venv of the tools
# under build/venvs/tools, and the backend's isolated build environments
# filled from the wheelhouse build/wheelhouse (PIP_FIND_LINKS, PIP_NO_INDEX),
# both fetched from the index once and reused.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/packages}")
requirements=${PWD}/python/requirements
wheelhouse=${PWD}/build/wheelhouse
tools=${PWD}/build/venvs/tools

if [[ ! -x ${tools}/bin/twine ]] || ! cmp -s "${requirements}/tools.txt" "${tools}/requirements.txt"; then
    rm -rf "${tools}"
    /usr/bin/python3 -m venv "${tools}"
    "${tools}/bin/python" -m pip install -q --require-hashes --only-binary=:all: -r "${requirements}/tools.txt"
    cp "${requirements}/tools.txt" "${tools}/requirements.txt"
fi
"${tools}/bin/python" -m pip download -q --require-hashes --only-binary=:all: -d "${wheelhouse}" \
    -r "${requirements}/build.txt"

export PIP_NO_INDEX=1 PIP_FIND_LINKS=${wheelhouse}
work=${PWD}/build/wheels
rm -rf "${work}"
mkdir -p "${work}" "${out}"
version=$(sed -n 's/^version = "\(.*\)"$/\1/p' pyproject.toml)

echo "-- the sdist"
"${tools}/bin/python" -m build --sdist --outdir "${work}/sdist" . >"${work}/sdist.log" 2>&1 ||
    { cat "${work}/sdist.log" >&2; exit 1; }
sdist=${work}/sdist/vossfilters-${version}.tar.gz

build_wheel() {  # NAME, then the backend's settings
    local name=$1
    shift
    echo "-- the ${name} wheel, from the sdist"
    "${tools}/bin/python" -m build --wheel --outdir "${work}/${name}" "$@" "${sdist}" >"${work}/${name}.log" 2>&1 ||
        { cat "${work}/${name}.log" >&2; exit 1; }
}
build_wheel linux
build_wheel win32 -C cmake.define.VOSSFILTERS_WINE=OFF -C cmake.toolchain-file=cmake/mingw-w64-i686.cmake -C wheel.tags=py3-none-win32
build_wheel win_amd64 -C cmake.define.VOSSFILTERS_WINE=OFF -C cmake.toolchain-file=cmake/mingw-w64-x86_64.cmake -C wheel.tags=py3-none-win_amd64

echo "-- auditwheel show"
linux=${work}/linux/vossfilters-${version}-py3-none-linux_x86_64.whl
"${tools}/bin/auditwheel" show "${linux}" | tee "${work}/auditwheel.log"
# "... is consistent with the following platform tag: "manylinux_2_17_x86_64"": the
# oldest policy it meets; manylinux2014 is manylinux_2_17's other name.
if ! tr -s ' \n' ' ' <"${work}/auditwheel.log" | grep -q 'consistent with the following platform tag: "manylinux_2_17_x86_64"'; then
    echo "build_wheels.sh: the Linux wheel is not manylinux2014 (glibc 2.17) compatible" >&2
    exit 1
fi
"${tools}/bin/python" -m wheel tags --remove --platform-tag manylinux2014_x86_64 "${linux}" >/dev/null

# The wheels and sdists of an earlier run go; the C library's release packages
# beside them stay, the Linux tarball among them: vossfilters-<version>-linux-
# x86_64.tar.gz has a hyphen after the version, an sdist's name
# (vossfilters-<version>.tar.gz, a normalised Python version) never has.
rm -f "${out}"/vossfilters-*.whl
for old in "${out}"/vossfilters-*.tar.gz; do
    name=${old##*/}
    name=${name#vossfilters-}
    [[ ${name%.tar.gz} == *-* ]] || rm -f "${old}"
done
cp "${sdist}" "${work}"/linux/*manylinux2014_x86_64.whl "${work}"/win32/*.whl "${work}"/win_amd64/*.whl "${out}/"

echo "-- what the wheels' libraries import (tests/system_imports.txt)"
for wheel in "${out}"/vossfilters-"${version}"-*.whl; do
    unpacked=${work}/unpacked/${wheel##*/}
    rm -rf "${unpacked}"
    /usr/bin/python3 -m zipfile -e "${wheel}" "${unpacked}"
    shopt -s nullglob
    libraries=("${unpacked}"/vossfilters/*vossfilters*.{so,dll})
    shopt -u nullglob
    if ((${#libraries[@]} != 2)); then
        echo "${wheel##*/} holds ${#libraries[@]} libraries, not 2: ${libraries[*]}" >&2
        exit 1
    fi
    # objdump (Debian's binutils) reads the PE files too.
    cmake -DOBJDUMP=objdump "-DLIBRARIES=${libraries[0]};${libraries[1]}" -P tests/system_imports.cmake
done
echo "-- twine check --strict"
"${tools}/bin/twine" check --strict "${out}"/vossfilters-*.whl "${out}/vossfilters-${version}.tar.gz"
ls -l "${out}"/vossfilters-*
