# Compile settings shared by every target of the project. Linked PRIVATE, so
# nothing here leaks to consumers of the library.
#
# The numeric rules: IEEE double arithmetic in source order. No fast-math, no
# contraction into fused multiply-adds, and on 32-bit x86 the doubles go
# through SSE2 instead of the x87 unit (whose 80-bit registers change rounding).

add_library(vossfilters_flags INTERFACE)
target_compile_features(vossfilters_flags INTERFACE cxx_std_17)

set(_vf_gnu_like "$<OR:$<C_COMPILER_ID:GNU,Clang,AppleClang>,$<CXX_COMPILER_ID:GNU,Clang,AppleClang>>")
set(_vf_msvc "$<OR:$<C_COMPILER_ID:MSVC>,$<CXX_COMPILER_ID:MSVC>>")

target_compile_options(vossfilters_flags INTERFACE
    $<${_vf_gnu_like}:-Wall -Wextra -Wpedantic -Wshadow -ffp-contract=off>
    # A CXXFLAGS, toolchain file or package profile with -ffast-math (or
    # its parts) comes before these options on the command line, so these
    # undo it: the last of each pair wins. Without them such a build gives
    # results wrong from the fifth digit on.
    $<${_vf_gnu_like}:-fno-fast-math -fno-unsafe-math-optimizations -fno-finite-math-only>
    # GCC's notes on how vectors wider than the baseline's are passed: the
    # kernels of many series keep them inside the functions compiled for them.
    $<$<OR:$<C_COMPILER_ID:GNU>,$<CXX_COMPILER_ID:GNU>>:-Wno-psabi>
    # /fp:precise without /fp:contract is MSVC's exact mode.
    $<${_vf_msvc}:/W4 /fp:precise>)

if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND NOT EMSCRIPTEN AND CMAKE_SYSTEM_PROCESSOR MATCHES "^([iI][3-6]86|x86|X86)$")
    target_compile_options(vossfilters_flags INTERFACE
        $<${_vf_gnu_like}:-msse2 -mfpmath=sse>
        $<${_vf_msvc}:/arch:SSE2>)
endif()

# WebAssembly: the SSE2 kernels compile to WebAssembly SIMD, whose f64x2
# arithmetic is IEEE double lane by lane, as SSE2's is.
if(EMSCRIPTEN)
    target_compile_options(vossfilters_flags INTERFACE -msimd128 -msse2)
endif()

# MinGW: libgcc, libstdc++ and winpthread linked in, so the DLL and the
# programs import only system DLLs and need none of MinGW's beside them.
if(MINGW)
    target_link_options(vossfilters_flags INTERFACE -static)
endif()

unset(_vf_gnu_like)
unset(_vf_msvc)
