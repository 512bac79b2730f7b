// Builds the library from its own C++ sources into one static archive that
// holds both of its libraries (the two-export vossfilters and the stream and
// many-series vossfilters_stream), with the flags that keep its bits: IEEE
// double arithmetic in source order (no fast-math, no fused multiply-adds),
// SSE2 doubles on 32-bit x86, optimised whatever the Cargo profile. With the
// `system` feature it links the installed libraries instead, found with
// pkg-config.
//
// The sources are read from cpp/ beside this file: in the repository, cpp/src
// and cpp/include are links to its src/ and include/; in the published
// package they are the files themselves. Where the links did not survive a
// checkout (Windows without symbolic links), the repository's own folders
// two levels up are used.

#[cfg(not(feature = "system"))]
use std::env;
#[cfg(not(feature = "system"))]
use std::path::{Path, PathBuf};

/// The C++ files of both libraries, as src/CMakeLists.txt lists them (a test
/// of this crate holds the two lists together).
#[cfg(not(feature = "system"))]
const SOURCES: &[&str] = &[
    // The numeric core.
    "filters/avx_usable.cpp",
    "filters/band_pass_coefficients.cpp",
    "filters/cosine.cpp",
    "filters/cosine_slow.cpp",
    "filters/wide_band_pass_series.cpp",
    "filters/voss_series.cpp",
    // The lanes' chunk kernels, a file per vector path.
    "filters/lane_chunks_sse2.cpp",
    "filters/lane_chunks_avx.cpp",
    "filters/lane_chunks_avx512.cpp",
    // vossfilters: WideBandPassFilter and Voss.
    "interface/wide_band_pass_filter.cpp",
    "interface/voss.cpp",
    // vossfilters_stream: the streams, the many-series calls and the grouped runs.
    "interface/stream.cpp",
    "interface/stream_state.cpp",
    "interface/many.cpp",
    "interface/grouped.cpp",
    "interface/group_rows.cpp",
];

fn main() {
    println!("cargo:rerun-if-changed=build.rs");
    #[cfg(feature = "system")]
    link_system();
    #[cfg(not(feature = "system"))]
    build_sources();
}

/// The folder holding src/ and include/.
#[cfg(not(feature = "system"))]
fn source_root() -> PathBuf {
    let manifest = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR is set by cargo"));
    let packaged = manifest.join("cpp");
    if packaged.join("src").join("filters").is_dir() {
        return packaged;
    }
    let repository = manifest.join("..").join("..");
    if repository.join("src").join("filters").is_dir() {
        return repository;
    }
    panic!(
        "vossfilters-sys: the library's sources are neither in {} nor in {}",
        packaged.display(),
        repository.display()
    );
}

/// Every file under `folder` (one level), for cargo to watch.
#[cfg(not(feature = "system"))]
fn watch(folder: &Path) {
    println!("cargo:rerun-if-changed={}", folder.display());
    if let Ok(entries) = std::fs::read_dir(folder) {
        for entry in entries.flatten() {
            println!("cargo:rerun-if-changed={}", entry.path().display());
        }
    }
}

#[cfg(not(feature = "system"))]
fn build_sources() {
    let root = source_root();
    let src = root.join("src");
    let include = root.join("include");
    for folder in [src.join("filters"), src.join("interface"), include.clone()] {
        watch(&folder);
    }

    let arch = env::var("CARGO_CFG_TARGET_ARCH").unwrap_or_default();
    let os = env::var("CARGO_CFG_TARGET_OS").unwrap_or_default();

    drop_numeric_flags_from_environment();
    let mut build = cc::Build::new();
    build.cpp(true);
    let compiler = build.get_compiler();
    let msvc = compiler.is_like_msvc();
    let gnu = compiler.is_like_gnu();
    let clang = compiler.is_like_clang();

    build
        .include(&include)
        .include(src.join("filters"))
        .include(src.join("interface"))
        // The filters run optimised in every profile, as the CMake build
        // optimises them whatever its build type.
        .opt_level(3)
        // The headers' export macros: the static libraries' form, so nothing
        // is exported from a DLL and the entry points keep hidden visibility
        // in the archive, as every other symbol of the library does.
        .define("VOSSFILTERS_BUILDING", None)
        .define("VOSSFILTERS_STATIC", None)
        .define("VOSSFILTERS_STREAM_BUILDING", None)
        .define("VOSSFILTERS_STREAM_STATIC", None)
        // The library throws nothing and needs no C++ run-time library.
        .cpp_link_stdlib(None)
        .warnings(false);

    if msvc {
        // /fp:precise without /fp:contract: MSVC's exact mode. No exceptions.
        build.flag("/std:c++17").flag("/fp:precise").flag("/EHs-c-");
        // clang-cl contracts within an expression by default, whatever /fp says.
        let clang_cl = compiler.path().file_stem().map_or(false, |stem| stem.to_string_lossy().contains("clang-cl"));
        if clang_cl {
            build.flag("/clang:-ffp-contract=off");
        }
        if arch == "x86" {
            build.flag("/arch:SSE2");
        }
    } else {
        build.flag("-std=c++17");
        // fast-math undone, whatever CXXFLAGS asked for (these come after
        // them), then the library's own numeric flags: no contraction into
        // fused multiply-adds, and sqrt as the one instruction (the library
        // never reads errno).
        build
            .flag("-fno-fast-math")
            .flag("-fno-math-errno")
            .flag("-ffp-contract=off")
            .flag("-fno-exceptions")
            .flag("-fno-rtti")
            .flag("-fvisibility=hidden")
            .flag("-fvisibility-inlines-hidden");
        if gnu && !clang {
            // GCC's notes on how wide vectors are passed: the many-series
            // kernels keep them inside the functions compiled for them.
            build.flag("-Wno-psabi");
        }
        if arch == "x86" {
            // Doubles through SSE2, never the x87 unit.
            build.flag("-msse2").flag("-mfpmath=sse");
            if gnu && !clang {
                // The CMake build's flags for 8 vector registers: they keep
                // the predictor's sums out of the stack (speed only).
                build.flag("-fno-predictive-commoning").flag("-fno-tree-loop-vectorize");
            }
            if os == "windows" {
                // 32-bit Windows callers keep only 4-byte stack alignment.
                if clang {
                    build.flag("-mstackrealign");
                } else {
                    build.flag("-mincoming-stack-boundary=2");
                }
            }
        }
        if arch == "wasm32" {
            // The SSE2 kernels compile to WebAssembly SIMD.
            build.flag("-msimd128").flag("-msse2");
        }
    }

    for source in SOURCES {
        build.file(src.join(source));
    }
    build.compile("vossfilters");

    // The C library's maths functions, where they live in a library of
    // their own.
    if os == "linux" || os == "android" || os == "freebsd" || os == "netbsd" || os == "openbsd" {
        println!("cargo:rustc-link-lib=m");
    }
    println!("cargo:include={}", include.display());
}

/// Flags of CXXFLAGS (and its target and host forms) that would change the
/// library's bits: the cc crate puts them after the build's own, so they are
/// taken out, each with a warning. Every other flag stays.
#[cfg(not(feature = "system"))]
fn drop_numeric_flags_from_environment() {
    const CHANGING_BITS: &[&str] = &[
        "-ffast-math",
        "-Ofast",
        "-ffp-contract=",
        "-funsafe-math-optimizations",
        "-fassociative-math",
        "-freciprocal-math",
        "-ffinite-math-only",
        "-fno-signed-zeros",
        "-fno-trapping-math",
        "-fcx-limited-range",
        "-fexcess-precision=",
        "-mfpmath=",
        "-mno-sse2",
        "-mrecip",
        "-mdaz-ftz",
        "/fp:",
        "-fp:",
    ];
    let names: Vec<String> = env::vars_os()
        .filter_map(|(name, _)| name.into_string().ok())
        .filter(|name| {
            name == "CXXFLAGS" || name == "TARGET_CXXFLAGS" || name == "HOST_CXXFLAGS" || name.starts_with("CXXFLAGS_")
        })
        .collect();
    for name in names {
        let value = match env::var(&name) {
            Ok(value) => value,
            Err(_) => continue,
        };
        let (dropped, kept): (Vec<&str>, Vec<&str>) =
            value.split_ascii_whitespace().partition(|flag| CHANGING_BITS.iter().any(|bad| flag.starts_with(bad)));
        if !dropped.is_empty() {
            println!(
                "cargo:warning=vossfilters-sys: {} flags that would change the library's bits are not used: {}",
                name,
                dropped.join(" ")
            );
            env::set_var(&name, kept.join(" "));
        }
    }
}

#[cfg(feature = "system")]
fn link_system() {
    // The installed package's pkg-config files, one for each library.
    for library in ["vossfilters", "vossfilters_stream"] {
        if let Err(error) = pkg_config::Config::new().atleast_version("1.1").probe(library) {
            panic!("vossfilters-sys (feature `system`): {library} not found with pkg-config: {error}");
        }
    }
}
