// The caller's floating-point environment, held for the length of a call.
//
// A host may run with exceptions unmasked (Delphi and Free Pascal programs),
// another rounding direction, or flush-to-zero and denormals-are-zero
// (fast-math plug-ins). The filters need round to nearest, every exception
// masked and full subnormals, or their bits change and period 0 or a NaN in
// the input traps. A FloatingPointEnvironment saves the caller's control and
// status state, installs that default, and on destruction puts back exactly
// what it saved: the flags the call raised disappear, and the flags the
// caller had raised are still there. Nothing is ever re-raised.
//
// The compiler does not order arithmetic against these writes, so the
// computing itself must happen in the filters' out-of-line functions, called
// while the guard lives.
//
// x86 and x86-64: the doubles go through SSE2, so MXCSR is the whole state.
// The library does no x87 arithmetic, so the x87 control and status words are
// neither read nor written.
//
// 64-bit Arm: FPCR (rounding, flush-to-zero, default NaN, the trap enables)
// and FPSR (the sticky flags), read and written directly. glibc's fegetenv
// and fesetenv live in libm, which the library does not take, and its
// default environment would keep a caller's default-NaN mode, which replaces
// the payload of a NaN in the input. Elsewhere <cfenv> holds the environment.
#ifndef VOSSFILTERS_INTERFACE_FP_ENVIRONMENT_HPP
#define VOSSFILTERS_INTERFACE_FP_ENVIRONMENT_HPP

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#define VOSSFILTERS_FP_ENVIRONMENT_MXCSR 1
#include <xmmintrin.h>
#elif defined(__aarch64__) && defined(__GNUC__)
#define VOSSFILTERS_FP_ENVIRONMENT_FPCR 1
#include <cstdint>
#else
#include <cfenv>
#endif

namespace vossfilters {

class FloatingPointEnvironment {
public:
#if defined(VOSSFILTERS_FP_ENVIRONMENT_MXCSR)
    // Round to nearest, all six exceptions masked, no flush-to-zero, no
    // denormals-are-zero, no flags raised.
    static constexpr unsigned int defaultMxcsr = 0x1F80u;

    FloatingPointEnvironment() noexcept : saved_(_mm_getcsr()) { _mm_setcsr(defaultMxcsr); }
    ~FloatingPointEnvironment() { _mm_setcsr(saved_); }
#elif defined(VOSSFILTERS_FP_ENVIRONMENT_FPCR)
    // The FPCR fields that change a result or trap, all 0 for the call:
    // FIZ, AH and NEP (bits 0 to 2), the six trap enables (8 to 12, 15),
    // FZ16 (19), the rounding mode (22, 23: 0 is to nearest), FZ (24), DN
    // (25: 0 keeps the payload of a NaN operand) and AHP (26). Other bits keep
    // their values. In FPSR: the five exception flags and input-denormal.
    static constexpr std::uint64_t fpcrFields = 0x07C89F07u;
    static constexpr std::uint64_t fpsrFlags = 0x9Fu;

    FloatingPointEnvironment() noexcept : fpcr_(ReadFpcr()), fpsr_(ReadFpsr()) {
        WriteFpcr(fpcr_ & ~fpcrFields);
        WriteFpsr(fpsr_ & ~fpsrFlags);
    }
    // Both registers exactly as they were: the caller's flags come back,
    // the call's own disappear, nothing is raised.
    ~FloatingPointEnvironment() {
        WriteFpsr(fpsr_);
        WriteFpcr(fpcr_);
    }
#else
    FloatingPointEnvironment() noexcept {
        std::fegetenv(&saved_);
        std::fesetenv(FE_DFL_ENV);
    }
    // fesetenv, not feupdateenv: the caller's flags come back as they were,
    // without raising (and so trapping) anything.
    ~FloatingPointEnvironment() { std::fesetenv(&saved_); }
#endif
    FloatingPointEnvironment(const FloatingPointEnvironment&) = delete;
    FloatingPointEnvironment& operator=(const FloatingPointEnvironment&) = delete;

private:
#if defined(VOSSFILTERS_FP_ENVIRONMENT_MXCSR)
    unsigned int saved_;
#elif defined(VOSSFILTERS_FP_ENVIRONMENT_FPCR)
    static std::uint64_t ReadFpcr() noexcept {
        std::uint64_t value;
        __asm__ __volatile__("mrs %0, fpcr" : "=r"(value) : : "memory");
        return value;
    }
    static std::uint64_t ReadFpsr() noexcept {
        std::uint64_t value;
        __asm__ __volatile__("mrs %0, fpsr" : "=r"(value) : : "memory");
        return value;
    }
    static void WriteFpcr(std::uint64_t value) noexcept { __asm__ __volatile__("msr fpcr, %0" : : "r"(value) : "memory"); }
    static void WriteFpsr(std::uint64_t value) noexcept { __asm__ __volatile__("msr fpsr, %0" : : "r"(value) : "memory"); }

    std::uint64_t fpcr_;
    std::uint64_t fpsr_;
#else
    std::fenv_t saved_;
#endif
};

}  // namespace vossfilters

#endif
