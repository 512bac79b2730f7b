#!/usr/bin/env bash
# The Rust crates (rust/): formatting, clippy and rustdoc with warnings as
# errors, the tests in both profiles; the minimum Rust version (Debian 12's
# own rustc 1.63, from apt) building and testing them; both crates packaged
# and then built and tested from the .crate files alone, outside the
# repository (the C++ sources the -sys crate needs are inside it); the
# `system` feature against the library built and installed by CMake and
# found with pkg-config; and a new project that adds the crate with
# `cargo add --path` and runs the docs' quick start. Dependencies come from
# crates.io through the committed Cargo.lock. Prints each part's time.
set -euo pipefail
cd "$(dirname "$0")/../.."
repo="$(pwd)"
source tests/apt.sh  # apt_update, apt_install: waiting for another apt run

missing=()
command -v pkg-config >/dev/null || missing+=(pkg-config)
command -v cmake >/dev/null || missing+=(cmake)
command -v ninja >/dev/null || missing+=(ninja-build)
[[ -x /usr/bin/rustc && -x /usr/bin/cargo ]] || missing+=(rustc cargo)
if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    apt_update
    apt_install --no-install-recommends "${missing[@]}"
fi
echo "$(cargo --version), $(rustc --version), $(c++ --version | head -n 1)"

work="$(mktemp -d)"
trap 'rm -rf "${work}"' EXIT
started=${SECONDS}
part() {
    local name=$1 start=${SECONDS}
    shift
    echo "== rust: ${name}"
    "$@"
    echo "== rust: ${name}: $((SECONDS - start)) s"
}

cd rust
checks() {
    cargo fmt --all --check
    cargo clippy --locked --all-targets -- -D warnings
    RUSTDOCFLAGS="-D warnings" cargo doc --locked --no-deps
}
part "fmt, clippy and rustdoc, warnings as errors" checks
part "cargo test" cargo test --locked
part "cargo test --release" cargo test --locked --release

# CXXFLAGS that would change the bits are left out by the build script:
# the reference vectors still hold with them in the environment.
part "the reference vectors with fast-math in CXXFLAGS" env CXXFLAGS="-ffast-math -ffp-contract=fast -march=native" \
    CARGO_TARGET_DIR="${work}/cxxflags-target" cargo test --locked --test reference_vectors

# The oldest Rust the crates state (rust-version): Debian 12's rustc and
# cargo, which reach crates.io only through its git index, so the locked
# dependencies are vendored by the current cargo first.
msrv() {
    local stated
    stated=$(sed -n 's/^rust-version = "\(.*\)"/\1/p' vossfilters/Cargo.toml)
    if [[ $(sed -n 's/^rust-version = "\(.*\)"/\1/p' vossfilters-sys/Cargo.toml) != "${stated}" ]]; then
        echo "the two crates state different rust-versions" >&2
        return 1
    fi
    if [[ $(/usr/bin/rustc --version) != "rustc ${stated}."* ]]; then
        echo "Debian's rustc is $(/usr/bin/rustc --version), the crates state ${stated}" >&2
        return 1
    fi
    cargo vendor --locked --versioned-dirs "${work}/vendor" >/dev/null
    RUSTC=/usr/bin/rustc RUSTDOC=/usr/bin/rustdoc CARGO_TARGET_DIR="${work}/msrv-target" \
        /usr/bin/cargo test --locked --offline \
        --config 'source.crates-io.replace-with="vendored"' --config "source.vendored.directory=\"${work}/vendor\""
}
part "rust-version, with $(/usr/bin/rustc --version)" msrv

# Both crates packaged, then unpacked outside the repository and tested
# there: vossfilters against the unpacked vossfilters-sys, not the
# repository's.
packaged() {
    cargo package --locked --workspace --allow-dirty
    local unpacked="${work}/unpacked" version crate
    version=$(sed -n 's/^version = "\(.*\)"/\1/p' vossfilters/Cargo.toml)
    mkdir -p "${unpacked}"
    for crate in vossfilters-sys vossfilters; do
        ls -l "target/package/${crate}-${version}.crate"
        tar xzf "target/package/${crate}-${version}.crate" -C "${unpacked}"
    done
    local sys_dir="${unpacked}/vossfilters-sys-${version}"
    (cd "${sys_dir}" && CARGO_TARGET_DIR="${work}/package-target" cargo test)
    (cd "${unpacked}/vossfilters-${version}" && CARGO_TARGET_DIR="${work}/package-target" \
        cargo test --config "patch.crates-io.vossfilters-sys.path=\"${sys_dir}\"")
    # No link back into the repository survived the packing.
    if find "${unpacked}" -type l | grep -q .; then
        echo "the packaged crates hold symbolic links" >&2
        return 1
    fi
}
part "cargo package, then the .crate files alone" packaged

# The `system` feature: the library built and installed by CMake into a
# prefix, found there by pkg-config, and linked as the shared libraries.
system_feature() {
    local build="${work}/cmake-build" prefix="${work}/prefix"
    cmake -S "${repo}" -B "${build}" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOSSFILTERS_BUILD_TESTS=OFF \
        -DVOSSFILTERS_BUILD_EXAMPLES=OFF -DVOSSFILTERS_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build "${build}" >/dev/null
    cmake --install "${build}" --prefix "${prefix}" >/dev/null
    export PKG_CONFIG_PATH="${prefix}/lib/pkgconfig" LD_LIBRARY_PATH="${prefix}/lib"
    CARGO_TARGET_DIR="${work}/system-target" cargo clippy --locked --features system --all-targets -- -D warnings
    CARGO_TARGET_DIR="${work}/system-target" cargo test --locked --features system
    local program
    program=$(ls "${work}"/system-target/debug/deps/reference_vectors-* | grep -v '\.d$' | head -n 1)
    ldd "${program}" | grep -E "libvossfilters(_stream)?\.so\.1 => ${prefix}/lib/" || {
        echo "the tests did not load the installed shared libraries" >&2
        return 1
    }
}
part "feature system, the CMake-installed library through pkg-config" system_feature

# A new user's project: cargo new, cargo add --path, the docs' quick start.
new_project() {
    local project="${work}/new-user"
    cargo new --quiet --bin "${project}"
    (cd "${project}" && cargo add --quiet --path "${repo}/rust/vossfilters" &&
        cp "${repo}/rust/vossfilters/examples/quick_start.rs" src/main.rs &&
        CARGO_TARGET_DIR="${work}/new-user-target" cargo run --quiet)
}
part "a new project through cargo add --path" new_project

echo "== rust: all parts passed in $((SECONDS - started)) s"
