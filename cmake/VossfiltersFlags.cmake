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

set(_vf_clang "$<OR:$<C_COMPILER_ID:Clang,AppleClang>,$<CXX_COMPILER_ID:Clang,AppleClang>>")
set(_vf_gcc "$<OR:$<C_COMPILER_ID:GNU>,$<CXX_COMPILER_ID:GNU>>")

target_compile_options(vossfilters_flags INTERFACE
    $<${_vf_gnu_like}:-Wall -Wextra -Wpedantic -Wshadow>
    # A CXXFLAGS, toolchain file or package profile with -ffast-math (or
    # its parts) comes before these options on the command line, so these
    # undo it, each part by name: the last of each pair wins. Without them
    # such a build gives results wrong from the fifth digit on. GCC keeps an
    # -funsafe-math-optimizations given by name through -fno-fast-math, so
    # it is undone by name too; Clang's -fno-unsafe-math-optimizations would
    # also turn on strict floating-point exceptions, which are not its
    # default, so there its parts are undone one by one instead.
    # -fno-fast-math also turns errno-setting back on for the maths
    # functions, so -fno-math-errno comes after it: the library never reads
    # errno, and sqrt is then the processor's one instruction, with no call
    # into libm for a negative argument (on MinGW none into its sqrt, which
    # takes the C run-time's errno and math-error hook and on 32-bit x86 runs
    # on the x87 unit). -ffp-contract=off comes last: no fused multiply-adds.
    $<${_vf_gnu_like}:-fno-fast-math -fno-associative-math -fno-reciprocal-math -fsigned-zeros -fno-finite-math-only>
    $<${_vf_gcc}:-fno-unsafe-math-optimizations>
    $<${_vf_clang}:-fno-approx-func>
    $<${_vf_gnu_like}:-fno-math-errno -ffp-contract=off>
    # GCC's notes on how vectors wider than the baseline's are passed: the
    # kernels of many series keep them inside the functions compiled for them.
    $<$<OR:$<C_COMPILER_ID:GNU>,$<CXX_COMPILER_ID:GNU>>:-Wno-psabi>
    # /fp:precise without /fp:contract is MSVC's exact mode.
    $<${_vf_msvc}:/W4 /fp:precise>)

# The same flags on the link line, where the compiler driver adds GCC's
# crtfastmath.o for -ffast-math or -funsafe-math-optimizations (to shared
# libraries too, before GCC 13): a constructor that turns on flush-to-zero
# and denormals-are-zero for the whole process when it is loaded, the host's
# arithmetic included. Cancelled, the library runs no code of its own at load.
target_link_options(vossfilters_flags INTERFACE
    $<${_vf_gnu_like}:-fno-fast-math -fno-unsafe-math-optimizations>)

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
unset(_vf_clang)
unset(_vf_gcc)
unset(_vf_msvc)
