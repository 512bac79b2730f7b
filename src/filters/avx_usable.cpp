// Whether this processor and its operating system run AVX code. The answer is
// the compiler run-time's: libgcc reads CPUID and XGETBV once, when it starts
// (its own __cpu_indicator_init, as it does for every program and library it
// is linked into), and keeps the processor's features in its __cpu_model;
// __builtin_cpu_supports("avx") is true only where the system also saves the
// AVX registers (XCR0). So every call asks without running CPUID, which traps
// to the hypervisor in a virtual machine (8 to 11 us a time measured under
// one, longer than a whole short call); the library itself keeps no state and
// runs no code at load; and nothing ties it to a newer C library than it
// needs. Were the features not read yet (a static initializer of a program
// linking the static library, run before libgcc's), the answer is false and
// the SSE2 blocks run, which give the same bits.
#include "voss_series.hpp"

namespace vossfilters {
namespace voss_detail {

#if VOSSFILTERS_AVX
bool AvxUsable() noexcept { return __builtin_cpu_supports("avx") != 0; }
#endif

}  // namespace voss_detail
}  // namespace vossfilters
