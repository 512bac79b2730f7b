// The library's kernels against the straightforward kernel, bit for bit:
// random series, periods, orders and counts (around the block lengths, the
// end of the warm-up and the window's rewinds), series with NaN, infinities,
// signed zeros and subnormals, and in-place calls. Every call runs through
// the shared library's exports, comparing the float outputs, and through the
// kernel templates with a sink that keeps the doubles, comparing every
// band-pass and predictor double; and through the stream library, fed the
// same series in many ways. Bits must match, NaN by position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "band_pass.hpp"
#include "recording_sink.hpp"
#include "reference_filters.hpp"
#include "stream_feeds.hpp"
#include "test_series.hpp"
#include "voss_series.hpp"
#include "voss_window.hpp"
#include "vossfilters.h"
#include "wide_band_pass_series.hpp"

namespace {

constexpr std::size_t kGuard = 9;  // one block and one more past count
constexpr float kSentinel = -12345.5f;

enum class Shape { RandomWalk, Specials, Tiny, SignedZeros };
constexpr std::uint32_t kShapes = 4;

struct Call {
    bool voss;
    std::int32_t period, predict, count;
    Shape shape;
    std::uint32_t seed;
};

std::vector<float> Input(const Call& call) {
    const auto n = static_cast<std::size_t>(call.count > 0 ? call.count : 0);
    std::vector<float> series = testing_series::RandomWalk(n, call.seed);
    std::mt19937 engine(call.seed);
    if (call.shape == Shape::SignedZeros) {
        // Nothing but +0.0 and -0.0: every value of both filters is a zero
        // whose sign the order of the operations decides.
        for (float& x : series) x = engine() % 2 ? -0.0f : 0.0f;
    } else if (call.shape == Shape::Tiny) {
        // Values whose band-pass and Voss terms go subnormal and to signed zeros.
        for (float& x : series) x *= 1e-41f;
    } else if (call.shape == Shape::Specials && n > 0) {
        const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(), -0.0f, 0.0f,
                                  std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
                                  -std::numeric_limits<float>::max()};
        std::uniform_int_distribution<std::size_t> where(0, n - 1), which(0, std::size(specials) - 1);
        for (int k = 0; k < 3; ++k) series[where(engine)] = specials[which(engine)];
    }
    return series;
}

// Index of the first element whose bits differ, or -1. Any NaN matches any
// NaN: which operand's payload and sign an operation passes on when both are
// NaN is the compiler's choice of operand order, not the filter's.
long FirstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return static_cast<long>(std::min(a.size(), b.size()));
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::isnan(a[i]) && std::isnan(b[i])) continue;
        if (testing_series::Bits(a[i]) != testing_series::Bits(b[i])) return static_cast<long>(i);
    }
    return -1;
}

void Library(const Call& call, const float* input, float* output) {
    if (call.voss) {
        Voss(input, call.period, call.predict, call.count, output);
    } else {
        WideBandPassFilter(input, call.period, call.count, output);
    }
}

void Reference(const Call& call, const float* input, float* output) {
    if (call.voss) {
        reference::Voss(input, call.period, call.predict, call.count, output);
    } else {
        reference::WideBandPass(input, call.period, call.count, output);
    }
}

// Index of the first double whose bits differ, or -1; any NaN matches any NaN.
long FirstDifference(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return static_cast<long>(std::min(a.size(), b.size()));
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::isnan(a[i]) && std::isnan(b[i])) continue;
        if (std::memcmp(&a[i], &b[i], sizeof(double)) != 0) return static_cast<long>(i);
    }
    return -1;
}

struct Doubles {
    std::vector<double> bandPass, value;
};

// The vector kernels of long orders this machine can run: the SSE2 blocks
// always, the AVX blocks where the processor has them.
std::vector<vossfilters::VossKernels> KernelPaths() {
    std::vector<vossfilters::VossKernels> paths{vossfilters::VossKernels::kSse2};
#if VOSSFILTERS_AVX
    if (vossfilters::voss_detail::AvxUsable()) paths.push_back(vossfilters::VossKernels::kAvx);
#endif
    return paths;
}

const char* PathName(vossfilters::VossKernels path) {
    return path == vossfilters::VossKernels::kAvx ? "AVX blocks, " : "SSE2 blocks, ";
}

// The kernel templates as the entry points call them, on the given path,
// keeping the doubles. `io` is the input; in place it also receives the output.
Doubles Kernel(const Call& call, std::vector<float>& io, bool inPlace, vossfilters::VossKernels path) {
    const std::size_t n = io.size();
    Doubles d{std::vector<double>(n), std::vector<double>(n)};
    if (call.count <= 0) return d;
    std::vector<float> separate(n);
    const testing_sinks::RecordingSink sink{inPlace ? io.data() : separate.data(), d.bandPass.data(),
                                            d.value.data()};
    const vossfilters::BandPassCoefficients c = vossfilters::ComputeBandPassCoefficients(call.period);
    if (call.voss) {
        EXPECT_TRUE(vossfilters::VossSeries(io.data(), call.count, call.predict, c, sink, path));
    } else {
        vossfilters::WideBandPassSeries(io.data(), call.count, c, sink);
    }
    return d;
}

Doubles ReferenceDoubles(const Call& call, std::vector<float>& io, bool inPlace) {
    const std::size_t n = io.size();
    Doubles d{std::vector<double>(n), std::vector<double>(n)};
    std::vector<float> separate(n);
    float* output = inPlace ? io.data() : separate.data();
    if (call.voss) {
        reference::Voss(io.data(), call.period, call.predict, call.count, output, d.bandPass.data(), d.value.data());
    } else {
        reference::WideBandPass(io.data(), call.period, call.count, output, d.bandPass.data(), d.value.data());
    }
    return d;
}

void ExpectSameDoubles(const Call& call, const std::vector<float>& input, bool inPlace) {
    std::vector<float> referenceIo = input;
    const Doubles expected = ReferenceDoubles(call, referenceIo, inPlace);
    const char* where = inPlace ? "in place, " : "separate arrays, ";
    for (const vossfilters::VossKernels path : KernelPaths()) {
        std::vector<float> kernelIo = input;
        const Doubles actual = Kernel(call, kernelIo, inPlace, path);
        const long bandPassAt = FirstDifference(actual.bandPass, expected.bandPass);
        EXPECT_EQ(bandPassAt, -1) << where << PathName(path) << "band-pass double";
        const long valueAt = FirstDifference(actual.value, expected.value);
        EXPECT_EQ(valueAt, -1) << where << PathName(path) << (call.voss ? "predictor double" : "band-pass value double");
        if (!call.voss) break;
    }
}

// Separate arrays and one array for both, through the exports (floats; output
// past count must keep its sentinel) and through the kernels (doubles).
void ExpectSameBits(const Call& call) {
    SCOPED_TRACE(::testing::Message() << (call.voss ? "Voss" : "WideBandPassFilter") << " period " << call.period
                                      << " predict " << call.predict << " count " << call.count << " shape "
                                      << static_cast<int>(call.shape) << " seed " << call.seed);
    const std::vector<float> input = Input(call);
    const std::size_t n = input.size();

    std::vector<float> expected(n), actual(n + kGuard, kSentinel);
    Reference(call, input.data(), expected.data());
    Library(call, input.data(), actual.data());
    const std::vector<float> guard(actual.begin() + static_cast<std::ptrdiff_t>(n), actual.end());
    actual.resize(n);
    ASSERT_EQ(FirstDifference(actual, expected), -1)
        << "separate arrays, " << actual[static_cast<std::size_t>(std::max(0L, FirstDifference(actual, expected)))];
    ASSERT_TRUE(testing_series::SameBits(guard, std::vector<float>(kGuard, kSentinel))) << "wrote past count";

    std::vector<float> inPlaceExpected = input, inPlace = input;
    inPlace.resize(n + kGuard, kSentinel);
    Reference(call, inPlaceExpected.data(), inPlaceExpected.data());
    Library(call, inPlace.data(), inPlace.data());
    inPlace.resize(n);
    ASSERT_EQ(FirstDifference(inPlace, inPlaceExpected), -1) << "in place";

    ExpectSameDoubles(call, input, false);
    ExpectSameDoubles(call, input, true);

    // The same series through the stream library: value by value, in random
    // blocks (in place too), with peeks, copies and restores between.
    if (call.count < 0 || (call.voss && call.predict < -1)) return;
    const std::uint32_t seed = call.seed ^ 0x5EEDu;
    EXPECT_EQ(FirstDifference(stream_feeds::ValueByValue(call.voss, call.period, call.predict, input), expected), -1)
        << "stream, value by value";
    EXPECT_EQ(FirstDifference(stream_feeds::RandomBlocks(call.voss, call.period, call.predict, input, seed), expected),
              -1)
        << "stream, random blocks";
    EXPECT_EQ(FirstDifference(stream_feeds::RandomBlocks(call.voss, call.period, call.predict, input, seed, true),
                              inPlaceExpected),
              -1)
        << "stream, random blocks in place";
    EXPECT_EQ(
        FirstDifference(stream_feeds::WithPeeksAndCopies(call.voss, call.period, call.predict, input, seed), expected),
        -1)
        << "stream, with peeks and copies";
}

std::uint32_t Seed(std::mt19937& engine) { return static_cast<std::uint32_t>(engine()); }

std::int32_t RandomPeriod(std::mt19937& engine) {
    const std::int32_t edges[] = {0, 1, 2, 3, -20, std::numeric_limits<std::int32_t>::min(),
                                  std::numeric_limits<std::int32_t>::max()};
    std::uniform_int_distribution<int> pick(0, 9);
    const int k = pick(engine);
    if (k < static_cast<int>(std::size(edges)) && pick(engine) < 3) return edges[k];
    return std::uniform_int_distribution<std::int32_t>(2, 120)(engine);
}

}  // namespace

// Every predict from -3 to 40 with counts from 0 to a few blocks past the warm-up.
TEST(Differential, VossOverOrdersAndCountsAroundTheWarmUp) {
    std::mt19937 engine(2027);
    for (std::int32_t predict = -3; predict <= 40; ++predict) {
        const std::int32_t lead = predict < 0 ? 0 : 3 * predict + 5;
        for (std::int32_t extra : {-1, 0, 1, 2, 7, 8, 9, 15, 16, 17, 40, 333}) {
            const std::int32_t count = lead + extra;
            if (count < 0) continue;
            const auto shape = static_cast<Shape>(engine() % kShapes);
            ExpectSameBits({true, RandomPeriod(engine), predict, count, shape, Seed(engine)});
        }
    }
}

TEST(Differential, WideBandPassOverCounts) {
    std::mt19937 engine(2028);
    for (std::int32_t count = 0; count <= 40; ++count) {
        ExpectSameBits({false, RandomPeriod(engine), 0, count, static_cast<Shape>(engine() % kShapes), Seed(engine)});
    }
}

// The predictor window: orders on both sides of the largest one kept on the
// stack (predict 53, order 159), and counts that run the window through its
// rewinds, past the first and at several later ones.
TEST(Differential, VossWindowEdges) {
    std::mt19937 engine(2030);
    for (std::int32_t predict : {1, 10, 30, 52, 53, 54, 55, 70, 200}) {
        const std::int32_t order = 3 * predict, lead = order + 5;
        const std::ptrdiff_t stackSpan = vossfilters::kLocalDoubles - 2 * order;
        const auto span = static_cast<std::int32_t>(
            stackSpan >= vossfilters::kMinSpan ? stackSpan : std::max<std::ptrdiff_t>(order, vossfilters::kMinSpan));
        for (std::int32_t steps : {1, 2, span - 1, span, span + 1, span + 9, 2 * span + 3, 3 * span + 17}) {
            const auto shape = static_cast<Shape>(engine() % kShapes);
            ExpectSameBits({true, RandomPeriod(engine), predict, lead + steps, shape, Seed(engine)});
        }
    }
}

// Random calls of every kind, long enough to run many blocks.
TEST(Differential, RandomCalls) {
    std::mt19937 engine(2029);
    for (int round = 0; round < 300; ++round) {
        const bool voss = round % 4 != 0;
        const std::int32_t predict = std::uniform_int_distribution<std::int32_t>(-1, 35)(engine);
        const std::int32_t count = std::uniform_int_distribution<std::int32_t>(0, 2500)(engine);
        ExpectSameBits({voss, RandomPeriod(engine), predict, count, static_cast<Shape>(engine() % kShapes), Seed(engine)});
    }
}

// A long series at the orders users run most, so rounding differences have
// time to show.
TEST(Differential, LongSeries) {
    for (std::int32_t predict : {0, 1, 3, 10, 30}) {
        ExpectSameBits({true, 20, predict, 100000, Shape::RandomWalk, static_cast<std::uint32_t>(predict) + 1});
    }
    ExpectSameBits({false, 20, 0, 100000, Shape::RandomWalk, 99});
}

// The two vector paths of long orders against each other, every bit of every
// double (any NaN matching any NaN, as above: the compiler may swap the
// operands of an add, and with them which NaN comes through): orders from
// the smallest the AVX blocks take (12 on 32-bit x86, 18 on x86-64) past the
// largest kept on the stack, both sides of 32 (where the long blocks take
// over) and of 40, every input shape.
TEST(Differential, AvxBlocksMatchSse2Blocks) {
#if VOSSFILTERS_AVX
    if (!vossfilters::voss_detail::AvxUsable()) GTEST_SKIP() << "no AVX on this machine";
    std::mt19937 engine(2031);
    for (std::int32_t predict : {4, 5, 6, 7, 10, 11, 13, 14, 15, 16, 17, 30, 41, 54, 70}) {
        for (std::uint32_t shape = 0; shape < kShapes; ++shape) {
            const Call call{true, RandomPeriod(engine), predict, 3 * predict + 5 + 600 + predict, static_cast<Shape>(shape),
                            Seed(engine)};
            SCOPED_TRACE(::testing::Message() << "predict " << predict << " shape " << shape);
            for (const bool inPlace : {false, true}) {
                std::vector<float> sse2Io = Input(call), avxIo = sse2Io;
                const Doubles sse2 = Kernel(call, sse2Io, inPlace, vossfilters::VossKernels::kSse2);
                const Doubles avx = Kernel(call, avxIo, inPlace, vossfilters::VossKernels::kAvx);
                EXPECT_EQ(FirstDifference(sse2.value, avx.value), -1) << (inPlace ? "in place" : "separate arrays");
                EXPECT_EQ(FirstDifference(sse2.bandPass, avx.bandPass), -1) << (inPlace ? "in place" : "separate arrays");
            }
        }
    }
#else
    GTEST_SKIP() << "no AVX path in this build";
#endif
}
