// A Windows host: loads vossfilters.dll by file name with LoadLibrary, finds
// the entry points by name and by ordinal, and runs the reference vectors
// through the pointers it got. On 32-bit Windows some calls are made with the
// stack misaligned by 4, 8 and 12 bytes, as hosts built by other compilers may
// do (the ABI guarantees only 4-byte alignment), and must give the same bits;
// the stream DLL too. Nothing here links the libraries.
#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "entry_points.hpp"
#include "reference_vectors.hpp"
#include "vossfilters.h"
#include "vossfilters_stream.h"

namespace {

// The header's pointer types, as a host uses them.
using WideBandPassFn = VossFiltersWideBandPassFilterFn;
using VossFn = VossFiltersVossFn;

class WindowsHost : public ::testing::Test {
protected:
    void SetUp() override {
        // By file name only: the loader's search starts in the program's folder.
        module_ = LoadLibraryA(VOSSFILTERS_LIBRARY_NAME);
        ASSERT_NE(module_, nullptr) << "LoadLibrary failed, error " << GetLastError();
        std::string path(4096, '\0');
        path.resize(GetModuleFileNameA(module_, path.data(), static_cast<DWORD>(path.size())));
        ASSERT_EQ(path.substr(0, path.find_last_of("\\/") + 1), reference_vectors::ProgramFolder())
            << "loaded another vossfilters.dll: " << path;
    }
    void TearDown() override {
        if (module_) FreeLibrary(module_);
    }
    FARPROC ByName(const char* name) const { return GetProcAddress(module_, name); }
    FARPROC ByOrdinal(WORD ordinal) const { return GetProcAddress(module_, MAKEINTRESOURCEA(ordinal)); }

    HMODULE module_ = nullptr;
};

template <typename Fn>
Fn As(FARPROC proc) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc));
}

// Runs one case through the given pointers; a guard element past count must
// stay untouched.
std::string RunCase(const reference_vectors::Case& c, WideBandPassFn wide, VossFn voss) {
    std::vector<float> output(c.expected.size() + 1, 12345.0f);
    const entry_points::Filters filters{wide, voss};
    filters(c.voss, c.input.data(), c.period, c.predict, c.count, output.data());
    if (output.back() != 12345.0f) return c.name + ": written past count";
    return reference_vectors::Mismatch(c, output.data());
}

}  // namespace

TEST_F(WindowsHost, OrdinalOneIsVossAndTwoIsWideBandPassFilter) {
    ASSERT_NE(ByName("Voss"), nullptr);
    ASSERT_NE(ByName("WideBandPassFilter"), nullptr);
    EXPECT_EQ(ByOrdinal(1), ByName("Voss"));
    EXPECT_EQ(ByOrdinal(2), ByName("WideBandPassFilter"));
    EXPECT_EQ(ByOrdinal(3), nullptr);
}

// The size guard of the 32-bit DLL. The host holds 16 floats but passes
// count INT32_MAX: the contract's precondition is broken on purpose, so that
// the call gets past the leading-zero shortcut (3 * predict + 5 < count) and
// must size its predictor window first. Those windows cannot be represented
// in 32 bits: the library must return before it touches any array. Without
// the guard the byte count wraps, for predict 59652324 to a 32-byte block
// the call would then fill with 178956972 weights, and writing the leading
// zeros would run far past the host's array: either way the host crashes.
TEST_F(WindowsHost, WindowTooLargeFor32BitsLeavesOutputUntouched) {
    if (sizeof(void*) != 4) GTEST_SKIP() << "every window size is representable on 64-bit";
    const auto voss = As<VossFn>(ByName("Voss"));
    ASSERT_NE(voss, nullptr);
    for (std::int32_t predict : {59652324, 300000000, 700000000}) {
        std::vector<float> input(16, 1.0f), output(16, 12345.0f);
        voss(input.data(), 20, predict, 2147483647, output.data());
        for (float x : output) ASSERT_EQ(x, 12345.0f) << "predict " << predict;
    }
}

// Plain names only: no stdcall decoration, no underscore, no internals.
TEST_F(WindowsHost, NothingElseIsFound) {
    for (const char* name : {"_Voss", "Voss@20", "_Voss@20", "_WideBandPassFilter", "WideBandPassFilter@16",
                             "DllMain", "_ZN11vossfilters27ComputeBandPassCoefficientsEi",
                             "_ZN11vossfilters6CosineEd"}) {
        EXPECT_EQ(ByName(name), nullptr) << name;
    }
}

TEST_F(WindowsHost, ReferenceVectorsThroughTheOrdinalPointers) {
    const auto cases = reference_vectors::Load();
    ASSERT_GE(cases.size(), 40u) << "reference_vectors.txt missing beside the program";
    const auto wide = As<WideBandPassFn>(ByOrdinal(2));
    const auto voss = As<VossFn>(ByOrdinal(1));
    ASSERT_NE(wide, nullptr);
    ASSERT_NE(voss, nullptr);
    for (const auto& c : cases) EXPECT_EQ(RunCase(c, wide, voss), "");
}

// Unloading and loading again gives the same results: the DLL keeps nothing.
TEST(WindowsHostReload, LoadUnloadCyclesKeepResults) {
    const auto cases = reference_vectors::Load();
    ASSERT_FALSE(cases.empty());
    for (int cycle = 0; cycle < 3; ++cycle) {
        HMODULE module = LoadLibraryA(VOSSFILTERS_LIBRARY_NAME);
        ASSERT_NE(module, nullptr);
        const auto wide = As<WideBandPassFn>(GetProcAddress(module, "WideBandPassFilter"));
        const auto voss = As<VossFn>(GetProcAddress(module, "Voss"));
        ASSERT_NE(wide, nullptr);
        ASSERT_NE(voss, nullptr);
        for (const auto& c : cases) EXPECT_EQ(RunCase(c, wide, voss), "") << "cycle " << cycle;
        EXPECT_TRUE(FreeLibrary(module));
    }
}

#if defined(__i386__)
namespace {

// The arguments of one cdecl call and what the thunk saw. Offsets are used by
// the assembly below.
struct MisalignedCall {
    void* function;            // 0
    std::uint32_t words[5];    // 4: the arguments, first at the lowest address
    std::uint32_t misalign;    // 24: esp % 16 at the call instruction
    std::uint32_t espAtCall;   // 28
    std::uint32_t espAfterCall;  // 32: equal to espAtCall for cdecl
    std::uint32_t result;      // 36: eax after the call
};
static_assert(offsetof(MisalignedCall, misalign) == 24 && offsetof(MisalignedCall, espAfterCall) == 32 &&
                  offsetof(MisalignedCall, result) == 36,
              "layout used by CallMisaligned");

// Aligns esp down to 16, reserves room, offsets it by `misalign`, stores the
// five argument words and calls. edi keeps the original esp across the call
// (callee-saved), esi the frame.
void CallMisaligned(MisalignedCall* call) {
    __asm__ __volatile__(
        "movl %%esp, %%edi\n\t"
        "andl $-16, %%esp\n\t"
        "subl $48, %%esp\n\t"
        "addl 24(%%esi), %%esp\n\t"
        "movl 4(%%esi), %%eax\n\t"
        "movl %%eax, 0(%%esp)\n\t"
        "movl 8(%%esi), %%eax\n\t"
        "movl %%eax, 4(%%esp)\n\t"
        "movl 12(%%esi), %%eax\n\t"
        "movl %%eax, 8(%%esp)\n\t"
        "movl 16(%%esi), %%eax\n\t"
        "movl %%eax, 12(%%esp)\n\t"
        "movl 20(%%esi), %%eax\n\t"
        "movl %%eax, 16(%%esp)\n\t"
        "movl %%esp, 28(%%esi)\n\t"
        "call *(%%esi)\n\t"
        "movl %%esp, 32(%%esi)\n\t"
        "movl %%eax, 36(%%esi)\n\t"
        "movl %%edi, %%esp\n\t"
        :
        : "S"(call)
        : "eax", "ecx", "edx", "edi", "memory", "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5",
          "xmm6", "xmm7");
}

std::uint32_t Word(const void* pointer) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer)); }
std::uint32_t Word(std::int32_t value) { return static_cast<std::uint32_t>(value); }
std::uint32_t Word(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// One misaligned call of `function` with these argument words; fails the
// test unless the stack was as asked and the callee left the arguments.
std::uint32_t Misaligned(void* function, std::uint32_t misalign, std::initializer_list<std::uint32_t> words) {
    MisalignedCall call{};
    call.function = function;
    call.misalign = misalign;
    std::size_t k = 0;
    for (const std::uint32_t w : words) call.words[k++] = w;
    CallMisaligned(&call);
    EXPECT_EQ(call.espAtCall % 16u, misalign);
    EXPECT_EQ(call.espAfterCall, call.espAtCall) << "the callee removed arguments (not cdecl)";
    return call.result;
}

}  // namespace

TEST_F(WindowsHost, MisalignedStackGivesTheSameResults) {
    const auto cases = reference_vectors::Load();
    ASSERT_FALSE(cases.empty());
    void* const voss = reinterpret_cast<void*>(ByName("Voss"));
    void* const wide = reinterpret_cast<void*>(ByName("WideBandPassFilter"));
    ASSERT_NE(voss, nullptr);
    ASSERT_NE(wide, nullptr);
    for (std::uint32_t misalign : {0u, 4u, 8u, 12u}) {
        for (const auto& c : cases) {
            std::vector<float> output(c.expected.size() + 1, 12345.0f);
            MisalignedCall call{};
            call.misalign = misalign;
            if (c.voss) {
                call.function = voss;
                const std::uint32_t words[5] = {Word(c.input.data()), Word(c.period), Word(c.predict),
                                                Word(c.count), Word(output.data())};
                std::memcpy(call.words, words, sizeof words);
            } else {
                call.function = wide;
                const std::uint32_t words[5] = {Word(c.input.data()), Word(c.period), Word(c.count),
                                                Word(output.data()), 0u};
                std::memcpy(call.words, words, sizeof words);
            }
            CallMisaligned(&call);
            ASSERT_EQ(call.espAtCall % 16u, misalign) << c.name;
            ASSERT_EQ(call.espAfterCall, call.espAtCall) << c.name << ": the callee removed arguments (not cdecl)";
            EXPECT_EQ(output.back(), 12345.0f) << c.name << ": written past count";
            EXPECT_EQ(reference_vectors::Mismatch(c, output.data()), "") << "stack misaligned by " << misalign;
        }
    }
}

// The stream DLL on a misaligned stack: every reference vector fed half in
// one block, half value by value, each call misaligned by 4, 8 or 12 bytes
// (the AVX blocks of long orders included, whose frames realign themselves).
TEST(WindowsHostStreams, MisalignedStackGivesTheSameResults) {
    HMODULE streams = LoadLibraryA(VOSSFILTERS_STREAM_LIBRARY_NAME);
    ASSERT_NE(streams, nullptr) << "LoadLibrary failed, error " << GetLastError();
    void* const create = reinterpret_cast<void*>(GetProcAddress(streams, "VossFiltersVossStreamCreate"));
    void* const createBandPass = reinterpret_cast<void*>(GetProcAddress(streams, "VossFiltersWideBandPassStreamCreate"));
    void* const update = reinterpret_cast<void*>(GetProcAddress(streams, "VossFiltersStreamUpdate"));
    void* const updateMany = reinterpret_cast<void*>(GetProcAddress(streams, "VossFiltersStreamUpdateMany"));
    void* const destroy = reinterpret_cast<void*>(GetProcAddress(streams, "VossFiltersStreamDestroy"));
    ASSERT_TRUE(create && createBandPass && update && updateMany && destroy);
    const auto cases = reference_vectors::Load();
    ASSERT_FALSE(cases.empty());
    std::uint32_t misalign = 4;
    for (const auto& c : cases) {
        if (c.voss && (c.predict < -1 || c.predict > 1000000)) continue;  // no such stream
        VossFiltersStream* s = nullptr;
        const std::uint32_t opened =
            c.voss ? Misaligned(create, misalign, {Word(c.period), Word(c.predict), Word(&s)})
                   : Misaligned(createBandPass, misalign, {Word(c.period), Word(&s)});
        ASSERT_EQ(opened, 0u) << c.name;
        std::vector<float> output(c.expected.size() + 1, 12345.0f);
        const std::int32_t half = c.count / 2;
        EXPECT_EQ(Misaligned(updateMany, misalign, {Word(s), Word(c.input.data()), Word(half), Word(output.data())}), 0u);
        for (std::int32_t i = half; i < c.count; ++i) {
            misalign = misalign % 12 + 4;
            EXPECT_EQ(Misaligned(update, misalign, {Word(s), Word(c.input[static_cast<std::size_t>(i)]),
                                                    Word(output.data() + i)}), 0u);
        }
        EXPECT_EQ(Misaligned(destroy, misalign, {Word(s)}), 0u);
        EXPECT_EQ(output.back(), 12345.0f) << c.name << ": written past count";
        EXPECT_EQ(reference_vectors::Mismatch(c, output.data()), "") << c.name;
    }
    FreeLibrary(streams);
}
#endif  // 64-bit: the ABI requires 16-byte alignment at every call, so there is no misaligned host to mimic.
