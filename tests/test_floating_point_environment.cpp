// Hosts that do not run in the C default floating-point environment: Delphi
// and Free Pascal programs (exceptions unmasked, x87 $1332, MXCSR $1900),
// fast-math plug-ins (flush-to-zero, denormals-are-zero), hosts that change
// the rounding direction or the x87 precision. The library is loaded at run
// time by file name and called through its exports, as such a host does.
//
// For every caller state in the table and every series that reaches a trap
// or a rounding-sensitive value: the output is bit for bit what the default
// state gives, no trap fires, and right after the call the caller's state is
// exactly what it set, its sticky flags included. A trap is caught and fails
// its case (Linux: SIGFPE handler and siglongjmp; Windows: a vectored handler
// that masks the exception and resumes), it never hangs or kills the run.
//
// On 64-bit Arm the states are FPCR's: the rounding directions, flush-to-zero,
// default NaN (which would replace a NaN operand's payload) and the trap
// enables, where the processor has them (most cores, and QEMU, ignore them);
// and FPSR's sticky flags.
#include <gtest/gtest.h>

#if defined(__x86_64__) || defined(__i386__) || (defined(__aarch64__) && defined(__linux__))

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#define VOSSFILTERS_TEST_X86 1
#include <xmmintrin.h>
#endif

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <float.h>
#include <windows.h>
#else
#include <csetjmp>
#include <csignal>
#include <cfenv>
#include <dlfcn.h>
#include <unistd.h>
#endif

#include "entry_points.hpp"
#include "loaded_library.hpp"
#include "reference_filters.hpp"
#include "reference_vectors.hpp"
#include "test_series.hpp"

namespace {

// ---------------------------------------------------------------------------
// The caller's state, as read straight from the registers.

std::string Hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "$%04X", value);
    return text;
}

// A state the caller may be in when it calls, by the name the test shows.
struct CallerState {
    const char* name;
    void (*enter)();
};
void PrintTo(const CallerState& state, std::ostream* out) { *out << state.name; }

#if defined(VOSSFILTERS_TEST_X86)
constexpr std::uint32_t kMxcsrFlags = 0x003Fu;  // IE DE ZE OE UE PE
constexpr std::uint32_t kMxcsrMasks = 0x1F80u;  // IM DM ZM OM UM PM
constexpr std::uint32_t kMxcsrDaz = 0x0040u;
constexpr std::uint32_t kMxcsrFtz = 0x8000u;

struct FpState {
    std::uint32_t mxcsr;
    std::uint16_t x87Control;
    std::uint16_t x87Flags;  // the six sticky exception flags of the status word

    bool operator==(const FpState& o) const {
        return mxcsr == o.mxcsr && x87Control == o.x87Control && x87Flags == o.x87Flags;
    }
};

std::ostream& operator<<(std::ostream& out, const FpState& s) {
    return out << "MXCSR " << Hex(s.mxcsr) << ", x87 control " << Hex(s.x87Control) << ", x87 flags "
               << Hex(s.x87Flags);
}

FpState ReadState() {
    FpState s;
    s.mxcsr = _mm_getcsr();
    std::uint16_t status;
    __asm__ __volatile__("fnstcw %0" : "=m"(s.x87Control));
    __asm__ __volatile__("fnstsw %0" : "=m"(status));
    s.x87Flags = static_cast<std::uint16_t>(status & 0x3Fu);
    return s;
}

// What a Delphi host's Set8087CW does.
void SetX87Control(std::uint16_t control) { __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(control)); }

FpState g_default;  // the process's state when the tests start

void RestoreDefault() {
    __asm__ __volatile__("fnclex");
    SetX87Control(g_default.x87Control);
    _mm_setcsr(g_default.mxcsr);
}

// The process's state with no sticky flag raised.
FpState WithoutFlags(FpState s) {
    s.mxcsr &= ~kMxcsrFlags;
    s.x87Flags = 0;
    return s;
}

// ---------------------------------------------------------------------------
// The host's own means of setting a state.

enum class Rounding { Upward, Downward, TowardZero };

#if defined(_WIN32)
void UnmaskEveryException() {
    unsigned int control = 0;
    _controlfp_s(&control, 0, _MCW_EM);
    // Both units, the denormal-operand exception included, whatever the C
    // run-time left masked.
    _mm_setcsr(_mm_getcsr() & ~kMxcsrMasks);
    SetX87Control(static_cast<std::uint16_t>(ReadState().x87Control & ~0x3Fu));
}
void SetRounding(Rounding r) {
    unsigned int control = 0;
    const unsigned int mode = r == Rounding::Upward ? _RC_UP : r == Rounding::Downward ? _RC_DOWN : _RC_CHOP;
    _controlfp_s(&control, mode, _MCW_RC);
    _MM_SET_ROUNDING_MODE(r == Rounding::Upward     ? _MM_ROUND_UP
                          : r == Rounding::Downward ? _MM_ROUND_DOWN
                                                    : _MM_ROUND_TOWARD_ZERO);
}
#else
void UnmaskEveryException() {
    feenableexcept(FE_ALL_EXCEPT);
    // The denormal-operand exception too, on both units.
    _mm_setcsr(_mm_getcsr() & ~kMxcsrMasks);
    SetX87Control(static_cast<std::uint16_t>(ReadState().x87Control & ~0x3Fu));
}
void SetRounding(Rounding r) {
    fesetround(r == Rounding::Upward ? FE_UPWARD : r == Rounding::Downward ? FE_DOWNWARD : FE_TOWARDZERO);
}
#endif

void RaiseFlags(std::uint32_t flags) { _mm_setcsr(_mm_getcsr() | flags); }

const CallerState kCallerStates[] = {
    // Flags clear and masks at their defaults: any flag the call raises shows.
    {"CDefaultNoFlags", [] {}},
    {"EveryExceptionUnmasked", [] { UnmaskEveryException(); }},
    {"DelphiX87_1332_Mxcsr_1900",
     [] {
         SetX87Control(0x1332);
         _mm_setcsr(0x1900);
     }},
    {"RoundingUpwardInexactAndOverflowRaised",
     [] {
         SetRounding(Rounding::Upward);
         RaiseFlags(0x0028);  // PE OE
     }},
    {"RoundingDownward", [] { SetRounding(Rounding::Downward); }},
    {"RoundingTowardZeroEveryFlagRaised",
     [] {
         SetRounding(Rounding::TowardZero);
         RaiseFlags(kMxcsrFlags);
     }},
    {"FlushToZeroDenormalsAreZero", [] { _mm_setcsr(_mm_getcsr() | kMxcsrFtz | kMxcsrDaz); }},
    {"AllAtOnce",
     [] {
         UnmaskEveryException();
         SetRounding(Rounding::Upward);
         _mm_setcsr(_mm_getcsr() | kMxcsrFtz | kMxcsrDaz | 0x0011);  // and IE UE raised
     }},
#if defined(_WIN32) && defined(__i386__)
    {"X87Precision24ExceptionsUnmasked",
     [] {
         unsigned int control = 0;
         _controlfp_s(&control, _PC_24, _MCW_PC);
         _controlfp_s(&control, 0, _MCW_EM);
         SetX87Control(static_cast<std::uint16_t>(ReadState().x87Control & ~0x3Fu));  // denormal too
     }},
#endif
};
#else
// FPCR: the trap enables IOE DZE OFE UFE IXE IDE, the rounding mode, FZ and
// DN. FPSR: the flags IOC DZC OFC UFC IXC IDC.
constexpr std::uint64_t kFpcrTraps = 0x9F00u;
constexpr std::uint64_t kFpcrFz = 1u << 24;
constexpr std::uint64_t kFpcrDn = 1u << 25;
constexpr std::uint64_t kFpsrFlags = 0x9Fu;

struct FpState {
    std::uint64_t fpcr;
    std::uint64_t fpsr;

    bool operator==(const FpState& o) const { return fpcr == o.fpcr && fpsr == o.fpsr; }
};

std::ostream& operator<<(std::ostream& out, const FpState& s) {
    return out << "FPCR " << Hex(static_cast<unsigned>(s.fpcr)) << ", FPSR " << Hex(static_cast<unsigned>(s.fpsr));
}

FpState ReadState() {
    FpState s;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(s.fpcr));
    __asm__ __volatile__("mrs %0, fpsr" : "=r"(s.fpsr));
    return s;
}

void WriteState(const FpState& s) {
    __asm__ __volatile__("msr fpcr, %0" : : "r"(s.fpcr));
    __asm__ __volatile__("msr fpsr, %0" : : "r"(s.fpsr));
}

FpState g_default;  // the process's state when the tests start

void RestoreDefault() { WriteState(g_default); }

FpState WithoutFlags(FpState s) {
    s.fpsr &= ~kFpsrFlags;
    return s;
}

void SetControl(std::uint64_t set) {
    FpState s = ReadState();
    s.fpcr |= set;
    WriteState(s);
}
void RaiseFlags(std::uint64_t flags) {
    FpState s = ReadState();
    s.fpsr |= flags;
    WriteState(s);
}

// The host's own means where it has them (the C library's), the registers
// otherwise.
const CallerState kCallerStates[] = {
    {"CDefaultNoFlags", [] {}},
    // Where the processor ignores the enables (RAZ/WI) the row sets nothing
    // and is skipped.
    {"EveryExceptionUnmasked", [] { feenableexcept(FE_ALL_EXCEPT); }},
    {"RoundingUpwardInexactAndOverflowRaised",
     [] {
         fesetround(FE_UPWARD);
         RaiseFlags(0x14u);  // IXC OFC
     }},
    {"RoundingDownward", [] { fesetround(FE_DOWNWARD); }},
    {"RoundingTowardZeroEveryFlagRaised",
     [] {
         fesetround(FE_TOWARDZERO);
         RaiseFlags(kFpsrFlags);
     }},
    {"FlushToZero", [] { SetControl(kFpcrFz); }},
    {"DefaultNaN", [] { SetControl(kFpcrDn); }},
    {"AllAtOnce",
     [] {
         SetControl(kFpcrTraps);
         fesetround(FE_UPWARD);
         SetControl(kFpcrFz | kFpcrDn);
         RaiseFlags(0x09u);  // IOC UFC
     }},
};
#endif

// ---------------------------------------------------------------------------
// Traps: caught, counted, never fatal.

#if defined(_WIN32)
volatile LONG g_traps = 0;

bool IsFloatingPointException(DWORD code) {
    switch (code) {
    case STATUS_FLOAT_DENORMAL_OPERAND:
    case STATUS_FLOAT_DIVIDE_BY_ZERO:
    case STATUS_FLOAT_INEXACT_RESULT:
    case STATUS_FLOAT_INVALID_OPERATION:
    case STATUS_FLOAT_OVERFLOW:
    case STATUS_FLOAT_STACK_CHECK:
    case STATUS_FLOAT_UNDERFLOW:
    case 0xC00002B4u:  // STATUS_FLOAT_MULTIPLE_FAULTS
    case 0xC00002B5u:  // STATUS_FLOAT_MULTIPLE_TRAPS
        return true;
    default:
        return false;
    }
}

// Masks every exception in the interrupted context, clears its flags and
// resumes: the faulting instruction then completes with the default result.
// Should the masking not take, the run ends with a message instead of
// trapping forever.
LONG CALLBACK TrapHandler(EXCEPTION_POINTERS* info) {
    if (!IsFloatingPointException(info->ExceptionRecord->ExceptionCode)) return EXCEPTION_CONTINUE_SEARCH;
    if (InterlockedIncrement(&g_traps) > 10000) {
        std::fprintf(stderr, "floating-point trap %08lx keeps firing; giving up\n",
                     static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode));
        std::fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 3);
    }
    CONTEXT* context = info->ContextRecord;
#if defined(__x86_64__)
    context->MxCsr = kMxcsrMasks;
    context->FltSave.MxCsr = kMxcsrMasks;
    context->FltSave.ControlWord = 0x037F;
    context->FltSave.StatusWord = 0;
#else
    context->FloatSave.ControlWord |= 0x3F;
    context->FloatSave.StatusWord &= ~0x80FFu;
    const DWORD mxcsr = kMxcsrMasks;
    std::memcpy(context->ExtendedRegisters + 24, &mxcsr, sizeof mxcsr);  // FXSAVE layout
    std::uint16_t control;
    std::memcpy(&control, context->ExtendedRegisters, sizeof control);
    control |= 0x3F;
    std::memcpy(context->ExtendedRegisters, &control, sizeof control);
    std::uint16_t status = 0;
    std::memcpy(context->ExtendedRegisters + 2, &status, sizeof status);
#endif
    return EXCEPTION_CONTINUE_EXECUTION;
}

// Anything else unhandled: end the run here, before a debugger is started.
LONG WINAPI LastResort(EXCEPTION_POINTERS* info) {
    std::fprintf(stderr, "unhandled exception %08lx\n", static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode));
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 4);
    return EXCEPTION_EXECUTE_HANDLER;
}

class TrapCatcher {
public:
    TrapCatcher() {
        SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
        SetUnhandledExceptionFilter(LastResort);
        handler_ = AddVectoredExceptionHandler(1, TrapHandler);
    }
    ~TrapCatcher() {
        if (handler_) RemoveVectoredExceptionHandler(handler_);
    }
    // Runs `body` and reports whether it trapped.
    template <typename Body>
    bool Trapped(Body body) {
        const LONG before = g_traps;
        body();
        return g_traps != before;
    }

private:
    void* handler_ = nullptr;
};
#else
sigjmp_buf g_trapJump;

void TrapHandler(int) { siglongjmp(g_trapJump, 1); }

class TrapCatcher {
public:
    TrapCatcher() {
        struct sigaction action {};
        action.sa_handler = TrapHandler;
        sigemptyset(&action.sa_mask);
        sigaction(SIGFPE, &action, &previous_);
    }
    ~TrapCatcher() { sigaction(SIGFPE, &previous_, nullptr); }
    // Runs `body` and reports whether it trapped. After a trap the state is
    // set back to the default before anything else runs.
    template <typename Body>
    bool Trapped(Body body) {
        if (sigsetjmp(g_trapJump, 1) != 0) {
            RestoreDefault();
            return true;
        }
        body();
        return false;
    }

private:
    struct sigaction previous_ {};
};
#endif

// ---------------------------------------------------------------------------
// The library, loaded by file name and called through its exports.

using loaded_library::Find;
using loaded_library::Handle;
#if defined(_WIN32)
// By file name: the loader's search starts in the program's folder.
Handle Load() { return loaded_library::Open(VOSSFILTERS_LIBRARY_NAME); }
#else
Handle Load() { return loaded_library::Open(reference_vectors::LibraryPath()); }
#endif
void Unload(Handle h) { loaded_library::Close(h); }

// ---------------------------------------------------------------------------
// Series that reach every trap: invalid (period 0, inf - inf, NaN), overflow,
// underflow and denormal operands, and a rounding in nearly every step.

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kMax = std::numeric_limits<float>::max();

float FromBits(std::uint32_t bits) {
    float x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

struct Series {
    std::string name;
    std::vector<float> input;
    std::int32_t period;
    bool inPlace;
};

std::vector<Series> MakeSeries() {
    std::vector<Series> all;
    const auto walk = testing_series::RandomWalk(400, 9);
    all.push_back({"period 0", walk, 0, false});
    all.push_back({"period 20", walk, 20, false});

    auto infinite = walk;
    infinite[40] = kInf;
    infinite[90] = -kInf;
    infinite[91] = kInf;
    all.push_back({"infinities", infinite, 20, false});

    auto nan = walk;
    nan[30] = std::numeric_limits<float>::quiet_NaN();
    nan[60] = FromBits(0x7fa00000u);  // signalling
    all.push_back({"quiet and signalling NaN", nan, 14, false});

    std::vector<float> largest(400);
    for (std::size_t i = 0; i < largest.size(); ++i) largest[i] = (i / 3) % 2 ? kMax : -kMax;
    all.push_back({"largest floats", largest, 7, false});

    // Subnormal floats in, subnormal floats out: denormals-are-zero reads
    // them as zeros, flush-to-zero rounds the outputs to zeros.
    std::vector<float> subnormal(walk.size());
    for (std::size_t i = 0; i < walk.size(); ++i) subnormal[i] = (walk[i] - 100.0f) * 1e-40f;
    all.push_back({"subnormal floats", subnormal, 10, false});

    // An impulse whose ringing decays through the subnormal doubles and on to
    // zero (period 3: from about step 2330 on).
    std::vector<float> impulse(3000, 0.0f);
    impulse[8] = 1e-30f;
    impulse[9] = -1e-30f;
    all.push_back({"band-pass decaying through subnormal doubles", impulse, 3, false});

    // Nothing but leading zeros for every entry point: no computing at all.
    all.push_back({"leading zeros only", std::vector<float>(walk.begin(), walk.begin() + 5), 20, false});

    all.push_back({"in place, infinities", infinite, 20, true});
    all.push_back({"in place, subnormal floats", subnormal, 10, true});
    all.push_back({"in place, period 0", walk, 0, true});
    return all;
}

struct Entry {
    const char* name;
    bool voss;
    std::int32_t predict;
};

// Both entry points, the predictor's narrow and wide lanes, and its all-zero
// reduction.
const Entry kEntries[] = {
    {"WideBandPassFilter", false, 0}, {"Voss predict 0", true, 0}, {"Voss predict 1", true, 1},
    {"Voss predict 6", true, 6},      {"Voss predict -1", true, -1},
};

class CallerFloatingPointState : public ::testing::TestWithParam<CallerState> {
protected:
    // The default state with its flags clear, so that a flag the call leaks
    // shows in the rows that raise none.
    static void SetUpTestSuite() {
        g_default = WithoutFlags(ReadState());
        RestoreDefault();
    }
};

TEST_P(CallerFloatingPointState, SameBitsNoTrapAndTheCallersStateGivenBack) {
    const CallerState& state = GetParam();
    TrapCatcher catcher;
    const Handle library = Load();
    ASSERT_NE(library, nullptr);
    const entry_points::Filters filters{Find<entry_points::WideBandPassFn>(library, "WideBandPassFilter"),
                                        Find<entry_points::VossFn>(library, "Voss")};
    ASSERT_NE(filters.wideBandPass, nullptr);
    ASSERT_NE(filters.voss, nullptr);

    // The state the row sets, as the registers hold it.
    FpState expectedState{};
    ASSERT_FALSE(catcher.Trapped([&] {
        RestoreDefault();
        state.enter();
        expectedState = ReadState();
        RestoreDefault();
    }));
    if (std::strcmp(state.name, "CDefaultNoFlags") != 0 && expectedState == g_default) {
#if defined(__aarch64__)
        if (std::strcmp(state.name, "EveryExceptionUnmasked") == 0) {
            GTEST_SKIP() << "this processor has no floating-point traps (FPCR's enables read as zero)";
        }
#endif
        FAIL() << "the row set nothing";
    }

    for (const Series& series : MakeSeries()) {
        const auto count = static_cast<std::int32_t>(series.input.size());
        for (const Entry& entry : kEntries) {
            SCOPED_TRACE(::testing::Message() << entry.name << ", " << series.name);
            auto run = [&](std::vector<float>& output) {
                const float* source = series.inPlace ? output.data() : series.input.data();
                filters(entry.voss, source, series.period, entry.predict, count, output.data());
            };
            std::vector<float> expected = series.input;  // in place: input and output in one
            run(expected);

            std::vector<float> output = series.input;
            FpState after{};
            const bool trapped = catcher.Trapped([&] {
                RestoreDefault();  // whatever the test's own arithmetic raised
                state.enter();
                run(output);
                after = ReadState();
                RestoreDefault();
            });
            ASSERT_EQ(ReadState(), g_default);
            EXPECT_FALSE(trapped) << "the call trapped";
            if (trapped) continue;
            EXPECT_EQ(after, expectedState) << "the caller's state was not given back";
            EXPECT_EQ(testing_series::FirstDifference(output, expected), -1) << "bits differ from the default state's";
        }
    }
    Unload(library);
}

// Loading and unloading the library leaves the caller's state as it was.
TEST_P(CallerFloatingPointState, LoadingAndUnloadingLeaveTheStateAlone) {
    TrapCatcher catcher;
    FpState before{}, afterLoad{}, afterUnload{};
    Handle library = nullptr;
    const bool trapped = catcher.Trapped([&] {
        RestoreDefault();
        GetParam().enter();
        before = ReadState();
        library = Load();
        afterLoad = ReadState();
        if (library) Unload(library);
        afterUnload = ReadState();
        RestoreDefault();
    });
    ASSERT_FALSE(trapped);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(afterLoad, before);
    EXPECT_EQ(afterUnload, before);
}

INSTANTIATE_TEST_SUITE_P(HostileStates, CallerFloatingPointState, ::testing::ValuesIn(kCallerStates),
                         [](const ::testing::TestParamInfo<CallerState>& row) { return std::string(row.param.name); });

// The decaying impulse does reach the subnormal doubles, so its row tests
// them.
TEST(CallerFloatingPointStateSeries, ImpulseRingsThroughSubnormalDoubles) {
    for (const Series& series : MakeSeries()) {
        if (series.name != "band-pass decaying through subnormal doubles") continue;
        const auto bandPass =
            reference::BandPassSeries(series.input.data(), series.period, static_cast<std::int32_t>(series.input.size()));
        int subnormals = 0;
        for (double x : bandPass) subnormals += x != 0.0 && std::fabs(x) < DBL_MIN;
        EXPECT_GT(subnormals, 50);
        return;
    }
    FAIL() << "series missing";
}

}  // namespace

#else
TEST(CallerFloatingPointState, OnlyX86AndArm64AreCovered) {
    GTEST_SKIP() << "the caller states here are x86 and 64-bit Arm registers";
}
#endif
