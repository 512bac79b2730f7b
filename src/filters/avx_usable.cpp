// Whether this processor and its operating system run AVX code, read from
// the processor itself (CPUID and XGETBV), the same way on every x86 target:
// no query of the C library or the system that would tie the library to a
// newer system than it needs.
#include "voss_series.hpp"

#if VOSSFILTERS_AVX
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#else
#include <cpuid.h>
#endif
#endif

namespace vossfilters {
namespace voss_detail {

#if VOSSFILTERS_AVX
namespace {

// CPUID reports AVX and XSAVE enabled by the system (OSXSAVE), and XCR0
// shows that the system saves the SSE and AVX register state.
bool ProbeAvx() noexcept {
    const unsigned osxsave = 1u << 27, avx = 1u << 28;
    unsigned ecx = 0;
#if defined(_MSC_VER) && !defined(__clang__)
    int registers[4] = {0, 0, 0, 0};
    __cpuid(registers, 0);
    if (registers[0] < 1) return false;
    __cpuid(registers, 1);
    ecx = static_cast<unsigned>(registers[2]);
#else
    unsigned eax = 0, ebx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
#endif
    if ((ecx & (osxsave | avx)) != (osxsave | avx)) return false;
#if defined(_MSC_VER) && !defined(__clang__)
    const unsigned long long xcr0 = _xgetbv(0);
    const unsigned xcr0Low = static_cast<unsigned>(xcr0);
#else
    unsigned xcr0Low = 0, xcr0High = 0;
    __asm__("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0u));
#endif
    return (xcr0Low & 6u) == 6u;
}

// Read once, when the library is loaded, and never changed after: CPUID
// traps to the hypervisor in a virtual machine (8 us a time measured under
// one, longer than a whole short call). A call made before this is set (a
// static initializer of a program that links the static library, run
// first) sees false and takes the SSE2 blocks, which give the same bits.
const bool kAvxUsable = ProbeAvx();

}  // namespace

bool AvxUsable() noexcept { return kAvxUsable; }
#endif

}  // namespace voss_detail
}  // namespace vossfilters
