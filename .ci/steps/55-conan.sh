#!/usr/bin/env bash
# The Conan 2 package (packaging/conan/), as a C++ user makes and uses it:
# - Conan pinned with hashes from packaging/conan/requirements.txt into the
#   venv build/venvs/conan (kept between runs: made again when a pin changes);
# - a clean Conan home, build/conan/home: `conan profile detect`, and the
#   default remote disabled, since the recipe needs none and this machine
#   reaches none;
# - `conan create` of the static (the default) and the shared libraries, each
#   checked by the recipe's test_package;
# - a consumer outside the source tree, as docs/conan.md tells a new user:
#   its conanfile.txt is the one docs/conan.md shows, its project
#   tests/consumer/ (the one that checks the installed CMake package), built
#   after `conan install` through find_package, and run, against the static
#   and the shared package; and its C programs through pkg-config;
# - the 32-bit Windows DLLs, cross-built with MinGW-w64 through the profile
#   packaging/conan/profiles/mingw-w64-i686, and test_package's programs run
#   under Wine with the DLLs that Conan's runtime_deploy collects (the cross
#   compiler and Wine as .ci/steps/20-windows.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/apt.sh  # apt_update, apt_install, apt_missing: waiting for another apt run

missing=()
/usr/bin/python3 -c "import ensurepip" >/dev/null 2>&1 || missing+=(python3-venv)
command -v pkg-config >/dev/null 2>&1 || missing+=(pkg-config)
apt_missing g++-mingw-w64-i686 wine wine32:i386
if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
    apt_update -qq
    apt_install -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

top=${PWD}
requirements=packaging/conan/requirements.txt
venv=build/venvs/conan
started=${SECONDS}
if [[ ! -x ${venv}/bin/conan ]] || ! cmp -s "${requirements}" "${venv}/requirements.txt"; then
    rm -rf "${venv}"
    /usr/bin/python3 -m venv "${venv}"
    # patch-ng comes as a source package only: it is built with the venv's own
    # setuptools, so that nothing unpinned is fetched.
    "${venv}/bin/python" -m pip install -q --require-hashes --no-build-isolation -r "${requirements}"
    cp "${requirements}" "${venv}/requirements.txt"
fi
conan=${top}/${venv}/bin/conan
# Every conan command, --version too, uses (and would make) the Conan home.
export CONAN_HOME=${top}/build/conan/home
rm -rf "${CONAN_HOME}"
echo "-- $("${conan}" --version) in ${venv}: $((SECONDS - started)) s"

"${conan}" profile detect
"${conan}" remote disable conancenter
cores=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
jobs=(-c "tools.build:jobs=${cores}")

for shared in False True; do
    started=${SECONDS}
    "${conan}" create packaging/conan -o "&:shared=${shared}" "${jobs[@]}" 2>&1 | tee build/conan/create.log
    # The build took the jobs tools.build:jobs gives, the setting
    # docs/conan.md tells a user to limit them with.
    if ! grep -Eq -- "cmake --build .* -j${cores}( |$)" build/conan/create.log; then
        echo "conan create: no 'cmake --build ... -j${cores}' in its log (tools.build:jobs=${cores})" >&2
        exit 1
    fi
    echo "-- conan create, shared=${shared}: $((SECONDS - started)) s"
done

# The 32-bit Windows DLLs. test_package builds its programs but cannot run
# them on Linux: they run here under Wine, with the package's DLLs beside.
started=${SECONDS}
windows=(-pr:h packaging/conan/profiles/mingw-w64-i686 -pr:b default -o "vossfilters/*:shared=True")
"${conan}" create packaging/conan "${windows[@]}" "${jobs[@]}"
dlls=build/conan/win32-dlls
rm -rf "${dlls}"
version=$(sed -n 's/^    version = "\(.*\)"$/\1/p' packaging/conan/conanfile.py)
"${conan}" install --requires="vossfilters/${version}" "${windows[@]}" \
    --deployer=runtime_deploy --deployer-folder="${dlls}" --output-folder=build/conan/win32-env >/dev/null
export WINEPREFIX=${top}/build/conan/wine-win32 WINEARCH=win32 WINEDEBUG=-all
if [[ ! -f ${WINEPREFIX}/system.reg ]]; then
    # Without Mono and Gecko, which wineboot would offer to download.
    WINEDLLOVERRIDES=mscoree,mshtml= wine wineboot --init >/dev/null 2>&1
    wineserver --wait
fi
shopt -s nullglob
programs=(packaging/conan/test_package/build/*-x86-release/test_package*.exe)
if ((${#programs[@]} != 2)); then
    echo "expected test_package.exe and test_package_stream_static.exe, found: ${programs[*]}" >&2
    exit 1
fi
for program in "${programs[@]}"; do
    cp "${program}" "${dlls}/"
    # A program that Wine fails to start at all on a brand-new prefix gets
    # one more try; one that runs and fails, fails both times.
    (cd "${dlls}" && { wine "${program##*/}" || wine "${program##*/}"; }) | tr -d '\r'
done
echo "-- conan create for 32-bit Windows, its programs under Wine: $((SECONDS - started)) s"

# The consumer, in a folder of its own outside the tree.
consumer=$(mktemp -d)
trap 'rm -rf "${consumer}"' EXIT
awk '/^```ini$/ { inside = 1; next } inside && /^```$/ { exit } inside' docs/conan.md >"${consumer}/conanfile.txt"
grep -q '^vossfilters/' "${consumer}/conanfile.txt" || {
    echo "docs/conan.md: no \`\`\`ini block with a conanfile.txt requiring vossfilters" >&2
    exit 1
}
cp tests/consumer/CMakeLists.txt tests/consumer/*.c tests/consumer/*.cpp "${consumer}/"
cd "${consumer}"
for shared in False True; do
    started=${SECONDS}
    rm -rf build CMakeUserPresets.json
    "${conan}" install . -o "vossfilters/*:shared=${shared}" "${jobs[@]}"
    cmake --preset conan-release >/dev/null
    cmake --build --preset conan-release
    programs=(consumer consumer_cpp11)
    [[ ${shared} == False ]] || programs+=(consumer_static)
    for program in "${programs[@]}"; do
        "build/Release/${program}"
    done
    echo "-- the consumer, shared=${shared}: conan install, build and run in $((SECONDS - started)) s"
done

# pkg-config, through Conan's PkgConfigDeps: one .pc file for each library, as
# an installed tree has, and the static stream library's beside shared ones.
started=${SECONDS}
"${conan}" install --requires="vossfilters/${version}" -o "vossfilters/*:shared=True" -g PkgConfigDeps \
    --output-folder=pkg-config >/dev/null
export PKG_CONFIG_LIBDIR=${PWD}/pkg-config
unset PKG_CONFIG_PATH
cc -std=c99 -Wall -Wextra -Wpedantic -Werror consumer.c $(pkg-config --cflags --libs vossfilters vossfilters_stream) \
    -Wl,-rpath,"$(pkg-config --variable=libdir vossfilters)" -o consumer-pkg-config
./consumer-pkg-config
cc -std=c99 -Wall -Wextra -Wpedantic -Werror consumer_stream.c $(pkg-config --cflags --libs vossfilters_stream_static) \
    -o consumer-pkg-config-static
./consumer-pkg-config-static
echo "-- the consumer through pkg-config, shared=True: $((SECONDS - started)) s"
