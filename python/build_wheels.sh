#!/usr/bin/env bash
# python/build_wheels.sh [OUT]
# The prebuilt wheels, from the trees the tests have already run on, into OUT
# (default build/packages), each holding the package and its libraries
# (stripped, as in the zips):
#   vossfilters-<version>-py3-none-win32.whl      build/win32/bin's DLLs
#   vossfilters-<version>-py3-none-win_amd64.whl  build/win64/bin's DLLs
#   vossfilters-<version>-py3-none-manylinux2014_x86_64.whl  build/default/bin's .so files
# Which libraries: LIBRARIES in setup.py.
# The Linux wheel takes the manylinux2014 tag only if every .so passes the
# portability check (glibc 2.17 at most, no C++ run-time); otherwise it keeps
# the plain linux_x86_64 tag. Each wheel is built by setup.py from the
# metadata in pyproject.toml, with VOSSFILTERS_PREBUILT naming the folder.
# Needs Debian's python3 with setuptools and wheel, and objdump (binutils).
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/packages}")
python=/usr/bin/python3
mkdir -p "${out}"

for tree in win32 win64 default; do
    [[ -d build/${tree}/bin ]] || { echo "build/${tree}/bin missing: build the ${tree} preset first" >&2; exit 1; }
done

linux_tag=manylinux2014_x86_64
if ! cmake -DOBJDUMP=objdump -DDIR=build/default/bin -P tests/check_linux_abi.cmake >build/wheels-abi.log 2>&1; then
    cat build/wheels-abi.log >&2
    echo "warning: a .so is not portable; the Linux wheel keeps the plain linux_x86_64 tag" >&2
    linux_tag=linux_x86_64
fi

for entry in win32:win32:i686-w64-mingw32-strip win_amd64:win64:x86_64-w64-mingw32-strip \
             "${linux_tag}:default:strip"; do
    IFS=: read -r tag tree strip <<<"${entry}"
    work=build/wheels/${tag}
    rm -rf "${work}"
    mkdir -p "${work}/libraries"
    # Stripped copies, as in the zips and tarball (CPack strips too): the
    # symbols only a debugger reads go; the code and exports stay as tested.
    for library in build/"${tree}"/bin/*.dll build/"${tree}"/bin/lib*.so; do
        [[ -e ${library} ]] || continue
        cp -L "${library}" "${work}/libraries/"
        "${strip}" "${work}/libraries/$(basename "${library}")"
    done
    # Every intermediate file under build/wheels, none in the source tree.
    VOSSFILTERS_PREBUILT=${work}/libraries "${python}" setup.py -q \
        egg_info --egg-base "${work}" \
        build --build-base "${work}/build" \
        bdist_wheel --bdist-dir "${work}/bdist" --plat-name "${tag}" --dist-dir "${out}" >"${work}/log" 2>&1 ||
        { cat "${work}/log" >&2; exit 1; }
done
ls -l "${out}"/*.whl
