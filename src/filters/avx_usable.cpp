// Whether this processor and its operating system run AVX code. Asked at
// every call, from what the system already knows: CPUID itself is slow in a
// virtual machine (2.6 us under KVM, as long as a whole short call).
#include "voss_series.hpp"

#if VOSSFILTERS_AVX
#if defined(_WIN32)
#include <windows.h>
#elif defined(__GLIBC__) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define VOSSFILTERS_GLIBC_FEATURES 1
#else
#include <cpuid.h>
#endif
#endif

namespace vossfilters {
namespace voss_detail {

#if VOSSFILTERS_AVX
bool AvxUsable() noexcept {
#if defined(_WIN32)
    // Set only where the system saves the AVX registers; older versions of
    // Windows do not know the feature and say no.
    return IsProcessorFeaturePresent(39 /* PF_AVX_INSTRUCTIONS_AVAILABLE */) != 0;
#elif defined(VOSSFILTERS_GLIBC_FEATURES)
    // "Active": the processor has it and the kernel enabled its state.
    return CPU_FEATURE_ACTIVE(AVX);
#else
    // CPUID reports AVX and XSAVE enabled by the system (OSXSAVE), and XCR0
    // shows that the system saves the SSE and AVX register state.
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const unsigned osxsave = 1u << 27, avx = 1u << 28;
    if ((ecx & (osxsave | avx)) != (osxsave | avx)) return false;
    unsigned xcr0Low = 0, xcr0High = 0;
    __asm__("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0u));
    return (xcr0Low & 6u) == 6u;
#endif
}
#endif

}  // namespace voss_detail
}  // namespace vossfilters
