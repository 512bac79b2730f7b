// Working memory under a capped address space. A child process allocates
// input and output, then caps its own address space (RLIMIT_AS) and calls an
// entry point through the shared library:
// - Voss with an order whose window cannot be mapped must return without
//   touching output. The output array is write-protected during that call,
//   so any write would kill the child; afterwards its contents are compared
//   with what was there. Under the same cap, calls whose window fits on the
//   stack or in a small heap block still fill their output. With the heap
//   then used up, the largest order kept on the stack (predict 53) still
//   computes and the next (predict 54) leaves its output untouched; so do
//   they as calls of one batch of the stream library (whose lanes then get
//   no memory either), with the status of each call.
// - Where the cap does not bind (a user-mode emulator such as QEMU serves the
//   program's memory from its own reservation), the test is skipped.
// - WideBandPassFilter takes no working memory: under the same cap it fills
//   an output of 2^25 samples.
// Under AddressSanitizer an address-space cap is unusable (the sanitizer
// reserves terabytes of shadow), so the child instead sets ASan's own
// allocation limit, under which malloc returns null for the same sizes.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vossfilters.h"
#include "vossfilters_stream.h"

#if defined(__has_feature)
#  if __has_feature(address_sanitizer)
#    define VF_TEST_ASAN 1
#  endif
#  if __has_feature(thread_sanitizer)
#    define VF_TEST_TSAN 1
#  endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#  define VF_TEST_ASAN 1
#endif
#if defined(__SANITIZE_THREAD__)
#  define VF_TEST_TSAN 1
#endif

#if defined(VF_TEST_ASAN)
// Read by the ASan runtime at start-up: refuse (return null for) any single
// allocation above 64 MiB instead of reporting it, as a capped heap would.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=64";
}
#endif

namespace {

// 2^25 samples: input and output take 128 MiB of address space each. Voss
// at predict kPredict (order 2^24 - 1) asks for a window of three times the
// order in doubles, 384 MiB, far above the margin left under the cap; its
// call touches only a few pages of the arrays.
constexpr std::int32_t kCount = std::int32_t{1} << 25;
constexpr std::int32_t kPredict = ((std::int32_t{1} << 24) - 1) / 3;
constexpr std::size_t kBytes = static_cast<std::size_t>(kCount) * sizeof(float);
constexpr std::size_t kMargin = std::size_t{32} << 20;  // address space allowed beyond current use
constexpr std::uint32_t kPattern = 0x7fc0f00du;            // a quiet NaN no filter produces

#if !defined(VF_TEST_ASAN)
// Current size of this process's address space, from /proc.
std::size_t AddressSpaceInUse() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    std::size_t kib = 0;
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmSize: %zu kB", &kib) == 1) break;
    }
    std::fclose(status);
    return kib * 1024;
}
#endif

// Exit codes of the child.
enum Outcome : int {
    kUntouched = 0,
    kSetupFailed = 10,
    kCapFailed = 11,
    kOutputChanged = 12,
    kControlFailed = 13,
    kNotFilled = 14,
    kStackWindowFailed = 15,
    kHeapWindowWrote = 16,
    kBatchFailed = 17,
    kCapIgnored = 18,
};

bool PatternIntact(const float* output, std::size_t elements) {
    std::uint32_t bits;
    for (std::size_t i = 0; i < elements; i += 4096) {  // a probe in every page
        std::memcpy(&bits, &output[i], sizeof bits);
        if (bits != kPattern) return false;
    }
    std::memcpy(&bits, &output[elements - 1], sizeof bits);
    return bits == kPattern;
}

// True when no probe of PatternIntact still holds the pattern.
bool PatternGone(const float* output, std::size_t elements) {
    std::uint32_t bits;
    for (std::size_t i = 0; i < elements; i += 4096) {
        std::memcpy(&bits, &output[i], sizeof bits);
        if (bits == kPattern) return false;
    }
    std::memcpy(&bits, &output[elements - 1], sizeof bits);
    return bits != kPattern;
}

#if !defined(VF_TEST_ASAN)
// The largest order whose window lives on the stack, and the next: with the
// heap used up, predict 53 (order 159) still computes, with the same bits as
// before, and predict 54 (order 162, a heap window of under 4 KiB) leaves its
// output untouched. Runs under the address-space cap.
int StackWindowEdge(const float* input) {
    constexpr int kSmall = 256;
    float expected[kSmall];
    Voss(input, 20, 53, kSmall, expected);
    // That call mapped the stack the calls below use (growing it later would
    // need address space that is gone). Take every block the heap still
    // gives, large ones first, down to 16 bytes, each block holding the one
    // before (so none is unused); they stay taken until the child exits.
    void* chain = nullptr;
    for (std::size_t size = std::size_t{1} << 20; size >= 16; size /= 2) {
        while (void* block = std::malloc(size)) {
            std::memcpy(block, &chain, sizeof chain);
            chain = block;
        }
    }
    if (chain == nullptr) return kSetupFailed;
    float small[kSmall];
    std::memset(small, 0xff, sizeof small);
    Voss(input, 20, 53, kSmall, small);
    if (std::memcmp(small, expected, sizeof small) != 0) return kStackWindowFailed;
    std::memset(small, 0xff, sizeof small);
    Voss(input, 20, 54, kSmall, small);
    for (const float value : small) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        if (bits != 0xffffffffu) return kHeapWindowWrote;
    }
    // A batch: two calls of predict 53 (one lane group, were there memory
    // for lanes) around one of predict 54.
    float batch[3][kSmall];
    std::memset(batch, 0xff, sizeof batch);
    VossFiltersCall calls[3];
    for (int k = 0; k < 3; ++k) {
        calls[k] = VossFiltersCall{input, batch[k], VOSSFILTERS_STREAM_VOSS, 20, k == 1 ? 54 : 53, kSmall, -1, 0};
    }
    if (VossFiltersRunCalls(calls, 3) != VOSSFILTERS_STREAM_ERROR_NO_MEMORY) return kBatchFailed;
    if (calls[0].status != VOSSFILTERS_STREAM_OK || calls[1].status != VOSSFILTERS_STREAM_ERROR_NO_MEMORY ||
        calls[2].status != VOSSFILTERS_STREAM_OK) {
        return kBatchFailed;
    }
    if (std::memcmp(batch[0], expected, sizeof expected) != 0 || std::memcmp(batch[2], expected, sizeof expected) != 0) {
        return kBatchFailed;
    }
    for (const float value : batch[1]) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        if (bits != 0xffffffffu) return kBatchFailed;
    }
    return kUntouched;
}
#endif

// The child: returns its exit code. `voss` picks the entry point.
int Child(bool voss) {
    void* in = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    void* out = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (in == MAP_FAILED || out == MAP_FAILED) return kSetupFailed;
    float* input = static_cast<float*>(in);
    float* output = static_cast<float*>(out);
    for (std::int32_t i = 0; i < 64; ++i) input[i] = static_cast<float>(i % 7);
    // Write the pattern where it will be probed (every 16 KiB and the end).
    for (std::size_t i = 0; i < kBytes / sizeof(float); i += 4096) std::memcpy(&output[i], &kPattern, 4);
    std::memcpy(&output[kBytes / sizeof(float) - 1], &kPattern, 4);
    // Voss must neither write nor need to: forbid writes.
    if (voss && mprotect(out, kBytes, PROT_READ) != 0) return kSetupFailed;

#if !defined(VF_TEST_ASAN)
    const std::size_t inUse = AddressSpaceInUse();
    if (inUse == 0) return kCapFailed;
    const rlimit cap{inUse + kMargin, inUse + kMargin};
    if (setrlimit(RLIMIT_AS, &cap) != 0) return kCapFailed;
    // Under a user-mode emulator (QEMU) the program's memory comes out of the
    // emulator's own reservation, which the cap does not bind.
    if (void* probe = std::malloc(2 * kMargin)) {
        std::free(probe);
        return kCapIgnored;
    }
#endif

    if (!voss) {
        WideBandPassFilter(input, 20, kCount, output);
        return PatternGone(output, kBytes / sizeof(float)) ? kUntouched : kNotFilled;
    }
    Voss(input, 20, kPredict, kCount, output);
    if (!PatternIntact(output, kBytes / sizeof(float))) return kOutputChanged;

    // Control: under the same cap, calls with a window on the stack (predict
    // 1) and in a small heap block (predict 60) still write their output, so
    // the call above failed for its size alone.
    for (std::int32_t predict : {1, 60}) {
        float small[256];
        std::memset(small, 0xff, sizeof small);
        Voss(input, 20, predict, 256, small);
        std::uint32_t bits;
        std::memcpy(&bits, &small[255], sizeof bits);
        if (bits == 0xffffffffu) return kControlFailed;
    }
#if !defined(VF_TEST_ASAN)
    return StackWindowEdge(input);
#else
    return kUntouched;
#endif
}

std::string Describe(int status) {
    if (WIFSIGNALED(status)) return "child killed by signal " + std::to_string(WTERMSIG(status));
    switch (WEXITSTATUS(status)) {
        case kUntouched: return "as expected";
        case kSetupFailed: return "could not map the arrays";
        case kCapFailed: return "could not cap the address space";
        case kOutputChanged: return "output changed";
        case kControlFailed: return "small call under the cap wrote nothing";
        case kNotFilled: return "output not filled under the cap";
        case kStackWindowFailed: return "predict 53 with the heap used up did not give its output";
        case kHeapWindowWrote: return "predict 54 with the heap used up wrote its output";
        case kBatchFailed: return "a batch of calls with the heap used up: wrong statuses or outputs";
        case kCapIgnored: return "the address-space cap does not bind";
        default: return "exit code " + std::to_string(WEXITSTATUS(status));
    }
}

class FailedAllocation : public ::testing::TestWithParam<bool> {};

}  // namespace

TEST_P(FailedAllocation, LeavesOutputUntouched) {
#if defined(VF_TEST_TSAN)
    GTEST_SKIP() << "ThreadSanitizer reserves the address space this test caps";
#endif
    const bool voss = GetParam();
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) _exit(Child(voss));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCapIgnored) {
        GTEST_SKIP() << "the address-space cap does not bind here (an emulator's memory): nothing can be refused";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kUntouched) << Describe(status);
}

INSTANTIATE_TEST_SUITE_P(EntryPoints, FailedAllocation, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "Voss" : "WideBandPassFilter";
                         });
