#!/usr/bin/env bash
# The polars plugin (rust/vossfilters-polars) as its users get it:
# - rustfmt and clippy (warnings as errors) on the plugin crate;
# - its abi3 wheel built by maturin with the crates of its Cargo.lock
#   (--locked), linked by zig against glibc 2.17's symbols so that it is a
#   manylinux2014 wheel on any build machine, into build/packages/;
# - `auditwheel show` (manylinux_2_17 compatible) and `twine check --strict`;
# - the wheel installed into two fresh venvs, with the newest polars it
#   supports and with the oldest (python/requirements/polars-newest.txt,
#   polars-oldest.txt), each running the plugin's property tests and the
#   polars and property suites on it (tests/python).
# Everything Python comes pinned with hashes from python/requirements/, into
# venvs under build/venvs/ from the wheelhouse build/wheelhouse/ (kept between
# runs, as for 27-wheels.sh). Prints each part's time.
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$(pwd)
requirements=${repo}/python/requirements
wheelhouse=${repo}/build/wheelhouse
crate=${repo}/rust/vossfilters-polars
export CARGO_TARGET_DIR=${repo}/build/polars-plugin
# At most 6 jobs: the machine may be shared.
jobs=$(($(nproc) < 6 ? $(nproc) : 6))

part() {
    local name=$1 start=${SECONDS}
    shift
    echo "== polars plugin: ${name}"
    "$@"
    echo "== polars plugin: ${name}: $((SECONDS - start)) s"
}

# A venv from pinned requirements files, made again only when they change.
pinned_venv() {
    local venv=$1
    shift
    local files=("$@") stamp
    stamp=$(cat "${files[@]/#/${requirements}/}")
    if [[ -x ${venv}/bin/python && -f ${venv}/requirements.txt ]] && [[ $(cat "${venv}/requirements.txt") == "${stamp}" ]]; then
        return
    fi
    rm -rf "${venv}"
    /usr/bin/python3 -m venv "${venv}"
    local args=()
    for file in "${files[@]}"; do
        args+=(-r "${requirements}/${file}")
    done
    "${venv}/bin/python" -m pip download -q --require-hashes --only-binary=:all: -d "${wheelhouse}" "${args[@]}"
    "${venv}/bin/python" -m pip install -q --no-index --find-links "${wheelhouse}" --require-hashes \
        --only-binary=:all: "${args[@]}"
    echo "${stamp}" >"${venv}/requirements.txt"
}

stated=$(sed -n 's/^rust-version = "\(.*\)"/\1/p' "${crate}/Cargo.toml")
echo "$(cargo --version), $(rustc --version); the plugin states rust-version ${stated}"
if ! printf '%s\n%s\n' "${stated}" "$(rustc --version | cut -d' ' -f2)" | sort -C -V; then
    echo "the polars plugin needs Rust ${stated} or later (rustup update)" >&2
    exit 1
fi

checks() {
    (cd "${crate}" && cargo fmt --check && cargo clippy --locked -j "${jobs}" --release -- -D warnings)
}
part "rustfmt and clippy, warnings as errors" checks

build=${repo}/build/venvs/polars-build
part "the build tools (maturin, zig, auditwheel, twine)" pinned_venv "${build}" polars-build.txt tools.txt

out=${repo}/build/packages
wheel_build() {
    mkdir -p "${out}"
    rm -f "${out}"/vossfilters_polars-*.whl
    # maturin finds zig through the ziglang package of its own venv.
    (cd "${crate}" && PATH="${build}/bin:${PATH}" "${build}/bin/maturin" build --release --locked -j "${jobs}" \
        --zig --target x86_64-unknown-linux-gnu --compatibility manylinux2014 --out "${out}")
}
part "the wheel (maturin, abi3, manylinux2014)" wheel_build
wheels=("${out}"/vossfilters_polars-*-cp39-abi3-*manylinux*_x86_64.whl)
if ((${#wheels[@]} != 1)) || [[ ! -f ${wheels[0]} ]]; then
    echo "expected one vossfilters_polars abi3 manylinux wheel in ${out}, found: ${wheels[*]}" >&2
    exit 1
fi
wheel=${wheels[0]}

audit() {
    local shown
    shown=$("${build}/bin/auditwheel" show "${wheel}")
    echo "${shown}"
    grep -q 'consistent with the following platform tag:' <<<"${shown}"
    # manylinux2014 is glibc 2.17: the tag auditwheel finds must be no newer.
    grep -Eq '"manylinux_2_(5|12|17)_x86_64"' <<<"${shown}"
    "${build}/bin/twine" check --strict "${wheel}"
}
part "auditwheel show and twine check" audit

# The shared library the package's own calls use (the references of the
# tests): tests/run.sh builds it; built here where it is missing.
if [[ ! -f build/default/bin/libvossfilters.so ]]; then
    cmake --preset default >/dev/null
    cmake --build --preset default -j "${jobs}" >/dev/null
fi

suite() {
    local label=$1 venv=${repo}/build/venvs/polars-$1
    pinned_venv "${venv}" "polars-${label}.txt"
    "${venv}/bin/python" -m pip install -q --no-deps --force-reinstall "${wheel}"
    echo "polars $("${venv}/bin/python" -c 'import polars; print(polars.__version__)')," \
        "numpy $("${venv}/bin/python" -c 'import numpy; print(numpy.__version__)')"
    (cd tests/python && env PYTHONPATH="${repo}/python" PYTHONDONTWRITEBYTECODE=1 \
        VOSSFILTERS_LIBRARY="${repo}/build/default/bin/libvossfilters.so" VOSSFILTERS_REQUIRE_PLUGIN=1 \
        VOSSFILTERS_REQUIRE_HYPOTHESIS=1 \
        "${venv}/bin/python" -m unittest test_polars_plugin test_polars test_properties.PolarsObjects)
}
part "the tests with the newest polars" suite newest
part "the tests with the oldest polars" suite oldest
