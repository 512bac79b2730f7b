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
#   and the shared package.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/apt.sh  # apt_update, apt_install: waiting for another apt run

if ! /usr/bin/python3 -c "import ensurepip" >/dev/null 2>&1; then
    apt_update -qq
    apt_install -qq --no-install-recommends python3-venv >/dev/null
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
echo "-- $("${conan}" --version) in ${venv}: $((SECONDS - started)) s"

export CONAN_HOME=${top}/build/conan/home
rm -rf "${CONAN_HOME}"
"${conan}" profile detect
"${conan}" remote disable conancenter
jobs=(-c "tools.build:jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}")

for shared in False True; do
    started=${SECONDS}
    "${conan}" create packaging/conan -o "&:shared=${shared}" "${jobs[@]}"
    echo "-- conan create, shared=${shared}: $((SECONDS - started)) s"
done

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
