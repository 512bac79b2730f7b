# Every place outside CMake that names the release's version names the
# project's: the npm package and its lock file, the Rust crates and their
# lock file, the Python package when its
# metadata carries a version of its own, the Conan recipe, the newest release in CHANGELOG.md,
# the artifact file names and Conan references in the README and the docs, and the version
# resource as docs/windows-dll.md shows it. (The header's
# macros and the DLL's version resource are checked by test_version; the
# Python package and the libraries' file names take the version from CMake.)
#   cmake -DSOURCE_DIR=... -DVERSION=1.1.0 -P check_versions.cmake
include(${CMAKE_CURRENT_LIST_DIR}/script_helpers.cmake)
require(SOURCE_DIR VERSION)

set(faults)
function(expect_version where found)
    if(NOT found STREQUAL VERSION)
        set(faults "${faults}\n  ${where}: '${found}'" PARENT_SCOPE)
    endif()
endfunction()

# npm: package.json, and the lock file's own version twice (top level and the
# root package's entry).
file(READ ${SOURCE_DIR}/js/package.json json)
string(JSON found GET "${json}" version)
expect_version("js/package.json version" "${found}")
file(READ ${SOURCE_DIR}/js/package-lock.json json)
string(JSON found GET "${json}" version)
expect_version("js/package-lock.json version" "${found}")
string(JSON found GET "${json}" packages "" version)
expect_version("js/package-lock.json packages[\"\"].version" "${found}")

# Python: the static version in pyproject.toml's [project] table.
file(READ ${SOURCE_DIR}/pyproject.toml toml)
string(FIND "${toml}" "\n[project]\n" start)
if(start EQUAL -1)
    message(FATAL_ERROR "pyproject.toml has no [project] table")
endif()
string(SUBSTRING "${toml}" ${start} -1 project)
string(REGEX REPLACE "^\n\\[project\\]\n" "" project "${project}")
string(REGEX REPLACE "(^|\n)\\[.*" "" project "${project}")  # up to the next table
if(NOT project MATCHES "(^|\n)version *= *[\"']([^\"']*)")
    message(FATAL_ERROR "pyproject.toml [project] gives no version")
endif()
expect_version("pyproject.toml [project] version" "${CMAKE_MATCH_2}")

# The Conan recipe's version attribute.
file(STRINGS ${SOURCE_DIR}/packaging/conan/conanfile.py lines REGEX "^    version = ")
if(NOT lines MATCHES "^    version = \"([^\"]*)\"$")
    message(FATAL_ERROR "packaging/conan/conanfile.py gives no version = \"x.y.z\"")
endif()
expect_version("packaging/conan/conanfile.py version" "${CMAKE_MATCH_1}")

# Rust: each crate's [package] version, the safe crate's pin of the -sys
# crate, and both in the committed Cargo.lock.
foreach(crate vossfilters vossfilters-sys)
    file(READ ${SOURCE_DIR}/rust/${crate}/Cargo.toml toml)
    if(NOT toml MATCHES "^\\[package\\]\nname = \"${crate}\"\nversion = \"([^\"]*)\"")
        message(FATAL_ERROR "rust/${crate}/Cargo.toml does not start with [package], name and version")
    endif()
    expect_version("rust/${crate}/Cargo.toml version" "${CMAKE_MATCH_1}")
    file(READ ${SOURCE_DIR}/rust/Cargo.lock lock)
    if(NOT lock MATCHES "\n\\[\\[package\\]\\]\nname = \"${crate}\"\nversion = \"([^\"]*)\"")
        message(FATAL_ERROR "rust/Cargo.lock has no package ${crate}")
    endif()
    expect_version("rust/Cargo.lock ${crate}" "${CMAKE_MATCH_1}")
endforeach()
file(READ ${SOURCE_DIR}/rust/vossfilters/Cargo.toml toml)
if(NOT toml MATCHES "\nvossfilters-sys = \\{ version = \"=([^\"]*)\"")
    message(FATAL_ERROR "rust/vossfilters/Cargo.toml does not pin vossfilters-sys with version = \"=x.y.z\"")
endif()
expect_version("rust/vossfilters/Cargo.toml vossfilters-sys pin" "${CMAKE_MATCH_1}")

# CHANGELOG.md: [Unreleased] first, then this release as the newest one.
file(STRINGS ${SOURCE_DIR}/CHANGELOG.md headings REGEX "^## ")
list(GET headings 0 first)
if(NOT first STREQUAL "## [Unreleased]")
    set(faults "${faults}\n  CHANGELOG.md: the first section is '${first}', not '## [Unreleased]'")
endif()
list(LENGTH headings count)
if(count LESS 2 OR NOT headings MATCHES "^## \\[Unreleased\\];## \\[([^]]*)\\] - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9](;|$)")
    set(faults "${faults}\n  CHANGELOG.md: no '## [x.y.z] - yyyy-mm-dd' right after [Unreleased]")
else()
    expect_version("CHANGELOG.md newest release" "${CMAKE_MATCH_1}")
endif()

# The artifacts the README and the docs name: packages, wheels, the npm
# tarball, the shared libraries' full file names, the Conan reference.
file(GLOB docs ${SOURCE_DIR}/README.md ${SOURCE_DIR}/docs/*.md ${SOURCE_DIR}/js/README.md)
set(names 0)
foreach(doc IN LISTS docs)
    file(READ ${doc} text)
    file(RELATIVE_PATH shown ${SOURCE_DIR} ${doc})
    string(REGEX MATCHALL "vossfilters[-/][0-9]+\\.[0-9]+\\.[0-9]+|vossfilters(_stream)?\\.so\\.[0-9]+\\.[0-9]+\\.[0-9]+"
           found "${text}")
    list(REMOVE_DUPLICATES found)
    foreach(name IN LISTS found)
        math(EXPR names "${names} + 1")
        string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+$" number "${name}")
        expect_version("${shown} names ${name}" "${number}")
    endforeach()
endforeach()

# The version resource as docs/windows-dll.md shows it.
file(READ ${SOURCE_DIR}/docs/windows-dll.md text)
if(text MATCHES "\n\\| FileVersion, ProductVersion \\| `([^`]*)` \\(fixed part `([^`]*)`\\) \\|")
    expect_version("docs/windows-dll.md FileVersion" "${CMAKE_MATCH_1}")
    string(REGEX REPLACE "^([0-9]+),([0-9]+),([0-9]+),0$" "\\1.\\2.\\3" fixed "${CMAKE_MATCH_2}")
    expect_version("docs/windows-dll.md fixed part" "${fixed}")
else()
    set(faults "${faults}\n  docs/windows-dll.md: no row '| FileVersion, ProductVersion | `x.y.z` (fixed part `x,y,z,0`) |'")
endif()

if(faults)
    message(FATAL_ERROR "not version ${VERSION} (CMakeLists.txt project(VERSION)):${faults}")
endif()
message(STATUS "version ${VERSION} in the npm package, the Python metadata, the Conan recipe, CHANGELOG.md, the version resource's row and ${names} file names in the docs")
