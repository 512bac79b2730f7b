# Sanitizer and fuzzer builds, for GCC and Clang on Linux.
#
#   VOSSFILTERS_SANITIZE=address-undefined  AddressSanitizer + UndefinedBehaviorSanitizer
#   VOSSFILTERS_SANITIZE=thread             ThreadSanitizer
#   VOSSFILTERS_BUILD_FUZZERS=ON            libFuzzer targets (Clang only); the library
#                                           gets coverage instrumentation too
#
# The flags go on vossfilters_flags, the interface target that the library,
# its internals, the tests, benchmarks and examples link PRIVATE; nothing is
# added globally and nothing reaches a consumer of an installed library.
# Every finding aborts the program (no recovery), so CTest sees it as a failure.

set(VOSSFILTERS_SANITIZE OFF CACHE STRING
    "Sanitizers for the library and tests: OFF, address-undefined or thread")
set_property(CACHE VOSSFILTERS_SANITIZE PROPERTY STRINGS OFF address-undefined thread)
option(VOSSFILTERS_BUILD_FUZZERS "Build the libFuzzer targets (needs Clang)" OFF)

if(VOSSFILTERS_SANITIZE STREQUAL "address-undefined")
    set(_vf_sanitize -fsanitize=address,undefined -fno-sanitize-recover=all)
elseif(VOSSFILTERS_SANITIZE STREQUAL "thread")
    set(_vf_sanitize -fsanitize=thread)
elseif(VOSSFILTERS_SANITIZE)
    message(FATAL_ERROR
        "VOSSFILTERS_SANITIZE is '${VOSSFILTERS_SANITIZE}'; use OFF, address-undefined or thread")
else()
    set(_vf_sanitize "")
endif()

if(_vf_sanitize OR VOSSFILTERS_BUILD_FUZZERS)
    if(MSVC OR WIN32)
        message(FATAL_ERROR "Sanitizer and fuzzer builds are for GCC or Clang on Linux")
    endif()
    # Readable stacks in the reports.
    list(APPEND _vf_sanitize -fno-omit-frame-pointer -g)
endif()

if(VOSSFILTERS_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "VOSSFILTERS_BUILD_FUZZERS needs Clang (libFuzzer), not ${CMAKE_CXX_COMPILER_ID}")
    endif()
    # Coverage feedback from the library itself; only the fuzz programs link
    # libFuzzer's main (-fsanitize=fuzzer, tests/fuzz/CMakeLists.txt).
    target_compile_options(vossfilters_flags INTERFACE -fsanitize=fuzzer-no-link)
endif()

if(_vf_sanitize)
    target_compile_options(vossfilters_flags INTERFACE ${_vf_sanitize})
    target_link_options(vossfilters_flags INTERFACE ${_vf_sanitize})
endif()
unset(_vf_sanitize)
