// The library's kernels against the straightforward kernel, bit for bit:
// random series, periods, orders and counts (around the block lengths, the
// end of the warm-up and the window's rewinds), series with NaN, infinities,
// signed zeros and subnormals, and in-place calls. Every call runs through
// the shared library's exports, comparing the float outputs, and through the
// kernel templates with a sink that keeps the doubles, comparing every
// band-pass and predictor double; and through the stream library, fed the
// same series in many ways; and through the stream library's many-series
// functions (batches of calls, strided arrays, one bar for many streams),
// against the batch call of each series. Bits must match, NaN by position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "band_pass.hpp"
#include "entry_points.hpp"
#include "lane_engine.hpp"
#include "recording_sink.hpp"
#include "reference_filters.hpp"
#include "stream_feeds.hpp"
#include "test_series.hpp"
#include "voss_series.hpp"
#include "voss_window.hpp"
#include "vossfilters.h"
#include "vossfilters_stream.h"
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

// ---- Many series at once --------------------------------------------------

namespace {

// The floats the batch call writes for `call` (in place when asked), with
// kGuard sentinels past count.
std::vector<float> BatchCallOutput(const Call& call, const std::vector<float>& input, bool inPlace) {
    std::vector<float> output = input;
    output.resize(input.size() + kGuard, kSentinel);
    if (!inPlace) std::fill(output.begin(), output.end(), kSentinel);
    if (call.count > 0) Library(call, inPlace ? output.data() : input.data(), output.data());
    return output;
}

}  // namespace

// Random batches of calls mixing kinds, periods, predicts (the edges, the
// orders with kernels of their own, long ones and one past the lanes'
// longest) and counts (none, negative, below and at the warm-up, long), in
// place and not, inputs shared between calls, specials in the inputs, and
// calls that fail (no input, an unknown kind): each output is the batch
// call's floats or, for a failed call, untouched; the result is the first
// failure's status.
TEST(Differential, BatchesOfCallsMatchTheBatchCall) {
    std::mt19937 engine(2032);
    const std::int32_t predicts[] = {-3, -2, -1, 0, 1, 1, 1, 2, 3, 3, 4, 5, 10, 30, 53, 128, 129};
    for (int round = 0; round < 60; ++round) {
        // A few predicts a batch, so that groups fill their lanes.
        std::int32_t roundPredicts[3];
        for (std::int32_t& p : roundPredicts) p = predicts[engine() % std::size(predicts)];
        const auto size = static_cast<std::size_t>(std::uniform_int_distribution<int>(1, 90)(engine));
        std::vector<Call> calls;
        std::vector<std::vector<float>> inputs;
        std::vector<std::size_t> inputOf;
        std::vector<bool> inPlace;
        std::vector<VossFiltersCall> batch(size);
        std::vector<std::vector<float>> outputs(size), expected(size);
        std::vector<VossFiltersStreamStatus> statuses(size, VOSSFILTERS_STREAM_OK);
        for (std::size_t k = 0; k < size; ++k) {
            const bool voss = engine() % 4 != 0;
            const std::int32_t predict = voss ? roundPredicts[engine() % 3] : 0;
            const auto lead = static_cast<std::int32_t>(std::min<std::int64_t>(
                entry_points::LeadingZeros(voss, std::max(predict, 0), 1 << 20), 1 << 20));
            const std::int32_t counts[] = {-4, 0, 1, lead - 1, lead, lead + 1, lead + 2, lead + 70};
            const std::int32_t count = engine() % 2 ? counts[engine() % std::size(counts)]
                                                    : std::uniform_int_distribution<std::int32_t>(0, 3000)(engine);
            calls.push_back({voss, RandomPeriod(engine), predict, std::max(count, -4),
                             static_cast<Shape>(engine() % kShapes), Seed(engine)});
            inPlace.push_back(engine() % 4 == 0);
            // An input of an earlier call, read by this one too (never one
            // that a call writes in place).
            std::size_t shared = inputs.size();
            if (!inPlace[k] && k > 0 && engine() % 6 == 0) {
                const std::size_t other = engine() % k;
                if (!inPlace[other] && calls[other].count == calls[k].count) shared = inputOf[other];
            }
            if (shared == inputs.size()) inputs.push_back(Input(calls[k]));
            inputOf.push_back(shared);
        }
        for (std::size_t k = 0; k < size; ++k) {
            const Call& call = calls[k];
            const std::vector<float>& input = inputs[inputOf[k]];
            expected[k] = BatchCallOutput(call, input, inPlace[k]);
            outputs[k] = inPlace[k] ? input : std::vector<float>{};
            outputs[k].resize(input.size() + kGuard, kSentinel);
            if (!inPlace[k]) std::fill(outputs[k].begin(), outputs[k].end(), kSentinel);
            VossFiltersCall& c = batch[k];
            c = VossFiltersCall{inPlace[k] ? outputs[k].data() : input.data(), outputs[k].data(),
                                call.voss ? VOSSFILTERS_STREAM_VOSS : VOSSFILTERS_STREAM_WIDE_BAND_PASS,
                                call.period, call.predict, call.count, -99, 0};
            const unsigned fault = engine() % 30;
            if (fault == 0 && call.count > 0) {
                c.input = nullptr;
                statuses[k] = VOSSFILTERS_STREAM_ERROR_NULL;
            } else if (fault == 1 && call.count > 0) {
                c.kind = 7;
                statuses[k] = VOSSFILTERS_STREAM_ERROR_ARGUMENT;
            }
            if (statuses[k] != VOSSFILTERS_STREAM_OK) expected[k] = outputs[k];
        }
        VossFiltersStreamStatus first = VOSSFILTERS_STREAM_OK;
        for (const VossFiltersStreamStatus status : statuses) {
            if (first == VOSSFILTERS_STREAM_OK) first = status;
        }
        ASSERT_EQ(VossFiltersRunCalls(batch.data(), static_cast<std::int32_t>(size)), first) << "round " << round;
        for (std::size_t k = 0; k < size; ++k) {
            const Call& call = calls[k];
            SCOPED_TRACE(::testing::Message() << "round " << round << ", call " << k << ": "
                                              << (call.voss ? "Voss" : "WideBandPassFilter") << " period "
                                              << call.period << " predict " << call.predict << " count "
                                              << call.count << (inPlace[k] ? " in place" : ""));
            EXPECT_EQ(batch[k].status, statuses[k]);
            EXPECT_EQ(FirstDifference(outputs[k], expected[k]), -1);
        }
    }
}

// Strided arrays in both memory orders (padded rows, a negative stride, in
// place), one kind and parameter set for all their series: each series is
// its batch call's floats, and nothing else of the array changes.
namespace {

// The memory layouts of a (time, series) array the strided tests run:
// row-major, row-major with 3 padding values a row, column-major, and
// column-major with the series in reverse (a negative series stride).
enum Layout { kTimeMajor, kTimeMajorPadded, kSeriesMajor, kSeriesMajorReversed };
constexpr Layout kLayouts[] = {kTimeMajor, kTimeMajorPadded, kSeriesMajor, kSeriesMajorReversed};

struct Strides {
    std::ptrdiff_t time, series, origin;
    std::size_t size;  // elements of the array
};

Strides LayoutStrides(Layout layout, std::ptrdiff_t series, std::ptrdiff_t count) {
    Strides st{1, count, 0, 0};
    if (layout == kTimeMajor || layout == kTimeMajorPadded) {
        st.time = series + (layout == kTimeMajorPadded ? 3 : 0);
        st.series = 1;
    } else if (layout == kSeriesMajorReversed) {
        st.series = -count;
        st.origin = (series - 1) * count;
    }
    st.size = static_cast<std::size_t>(layout == kTimeMajorPadded ? st.time * count : series * count);
    return st;
}

}  // namespace

TEST(Differential, StridedArraysMatchTheBatchCall) {
    struct Case {
        bool voss;
        std::int32_t period, predict, series, count;
    };
    const Case cases[] = {{false, 20, 0, 37, 500}, {true, 20, 1, 64, 300},  {true, -14, 3, 5, 1000},
                          {true, 0, 0, 9, 50},     {true, 33, 10, 19, 400}, {true, 20, -1, 4, 30},
                          {true, 20, -2, 3, 20},   {true, 20, 129, 3, 500}, {true, 20, 1, 1, 100},
                          {true, 20, 2, 7, 10},    {true, 48, 30, 12, 700}};
    std::mt19937 engine(2033);
    for (const Case& c : cases) {
        for (const Layout layout : kLayouts) {
            for (const bool inPlace : {false, true}) {
                SCOPED_TRACE(::testing::Message() << (c.voss ? "Voss" : "WideBandPassFilter") << " period "
                                                  << c.period << " predict " << c.predict << " series " << c.series
                                                  << " count " << c.count << " layout " << layout
                                                  << (inPlace ? " in place" : ""));
                const std::ptrdiff_t series = c.series, count = c.count;
                const auto [timeStride, seriesStride, origin, size] = LayoutStrides(layout, series, count);
                std::vector<float> input(size), output(size, kSentinel);
                std::vector<std::vector<float>> one(static_cast<std::size_t>(series));
                for (std::ptrdiff_t s = 0; s < series; ++s) {
                    const Call call{c.voss, c.period, c.predict, c.count, static_cast<Shape>(engine() % kShapes),
                                    Seed(engine)};
                    const std::vector<float> values = Input(call);
                    for (std::ptrdiff_t i = 0; i < count; ++i) {
                        input[static_cast<std::size_t>(origin + i * timeStride + s * seriesStride)] =
                            values[static_cast<std::size_t>(i)];
                    }
                    one[static_cast<std::size_t>(s)] = BatchCallOutput(call, values, inPlace);
                }
                std::vector<float> expected = inPlace ? input : output;
                for (std::ptrdiff_t s = 0; s < series; ++s) {
                    for (std::ptrdiff_t i = 0; i < count; ++i) {
                        expected[static_cast<std::size_t>(origin + i * timeStride + s * seriesStride)] =
                            one[static_cast<std::size_t>(s)][static_cast<std::size_t>(i)];
                    }
                }
                if (inPlace) output = input;
                float* const out = output.data() + origin;
                ASSERT_EQ(VossFiltersRunStrided(c.voss ? VOSSFILTERS_STREAM_VOSS : VOSSFILTERS_STREAM_WIDE_BAND_PASS,
                                                c.period, c.predict, c.count, c.series,
                                                inPlace ? out : input.data() + origin, timeStride, seriesStride, out,
                                                timeStride, seriesStride),
                          VOSSFILTERS_STREAM_OK);
                EXPECT_EQ(FirstDifference(output, expected), -1);
            }
        }
    }
}

// One bar for many streams against each stream's own updates: a mix of kinds
// and predicts, one stream named twice, specials among the values.
TEST(Differential, UpdateEachMatchesSingleUpdates) {
    struct Parameters {
        bool voss;
        std::int32_t period, predict;
    };
    const Parameters parameters[] = {{false, 20, 0}, {true, 20, 1}, {true, 0, 1}, {true, -9, 3}, {true, 20, 0},
                                     {true, 20, -1}, {true, 30, 10}, {true, 11, 1}, {true, 60, 54}};
    std::vector<VossFiltersStream*> streams, twins;
    for (const Parameters& p : parameters) {
        for (std::vector<VossFiltersStream*>* list : {&streams, &twins}) {
            VossFiltersStream* s = nullptr;
            ASSERT_EQ(p.voss ? VossFiltersVossStreamCreate(p.period, p.predict, &s)
                             : VossFiltersWideBandPassStreamCreate(p.period, &s),
                      VOSSFILTERS_STREAM_OK);
            list->push_back(s);
        }
    }
    std::vector<VossFiltersStream*> each = streams;
    each.push_back(streams[1]);  // fed twice a bar
    std::vector<float> walk = testing_series::RandomWalk(400 * each.size(), 2034);
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::denorm_min(), -0.0f};
    for (std::size_t k = 0; k < std::size(specials); ++k) walk[97 * k + 13] = specials[k];
    for (std::size_t bar = 0; bar < 400; ++bar) {
        const float* values = walk.data() + bar * each.size();
        std::vector<float> results(each.size()), expected(each.size());
        ASSERT_EQ(VossFiltersStreamUpdateEach(each.data(), static_cast<std::int32_t>(each.size()), values,
                                              results.data()),
                  VOSSFILTERS_STREAM_OK);
        for (std::size_t k = 0; k < each.size(); ++k) {
            VossFiltersStream* twin = k < twins.size() ? twins[k] : twins[1];
            ASSERT_EQ(VossFiltersStreamUpdate(twin, values[k], &expected[k]), VOSSFILTERS_STREAM_OK);
        }
        ASSERT_EQ(FirstDifference(results, expected), -1) << "bar " << bar;
    }
    for (std::vector<VossFiltersStream*>* list : {&streams, &twins}) {
        for (VossFiltersStream* s : *list) EXPECT_EQ(VossFiltersStreamDestroy(s), VOSSFILTERS_STREAM_OK);
    }
}

// ---- Doubles in and out -----------------------------------------------------

namespace {

using testing_series::Bits;
using testing_series::CastToFloat;

// Index of the first element whose bits differ, NaN payloads included, or -1.
template <typename T>
long FirstBitDifference(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size()) return static_cast<long>(std::min(a.size(), b.size()));
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Bits(a[i]) != Bits(b[i])) return static_cast<long>(i);
    }
    return -1;
}

std::vector<float> CastAll(const std::vector<double>& x) {
    std::vector<float> f(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) f[i] = CastToFloat(x[i]);
    return f;
}

std::vector<double> WidenAll(const std::vector<float>& x) {
    return std::vector<double>(x.begin(), x.end());
}

constexpr double kDoubleSentinel = -777.25;

}  // namespace

// What the cast does, which the double calls promise: pinned here, so that a
// platform whose cast differs fails this test rather than passing the next
// ones against a different reference.
TEST(Differential, TheCastToFloat) {
    using testing_series::DoubleFromBits;
    struct Case {
        double x;
        std::uint32_t bits;
    };
    const double threshold = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
    const Case cases[] = {
        {DoubleFromBits(0x7FF4000000000000u), 0x7FE00000u},  // signalling: quiet, payload kept
        {DoubleFromBits(0xFFF0000000000001u), 0xFFC00000u},  // signalling, payload below a float's: the quiet NaN
        {DoubleFromBits(0x7FFC0000DEADBEEFu), 0x7FE00006u},  // quiet: the top 22 payload bits
        {DoubleFromBits(0x7FF123456789ABCDu), 0x7FC91A2Bu},
        {threshold, 0x7F800000u},
        {-threshold, 0xFF800000u},
        {std::nextafter(threshold, 0.0), 0x7F7FFFFFu},
        {1.0 + std::ldexp(1.0, -24), 0x3F800000u},      // a tie, to even
        {1.0 + 3 * std::ldexp(1.0, -24), 0x3F800002u},  // a tie, to even
        {std::ldexp(1.0, -150), 0x00000000u},
        {-std::ldexp(1.0, -150), 0x80000000u},
        {1.5 * std::ldexp(1.0, -149), 0x00000002u},
        {-4.9e-324, 0x80000000u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Bits(CastToFloat(c.x)), c.bits) << std::hex << Bits(c.x);
    }
}

// Batches of calls mixing floats and doubles (input, output or both), kinds,
// orders (one past the lanes' longest, which runs alone) and counts, in
// place and not, with every kind of double SpecialDoubles holds: each double
// output is, bit for bit and NaN payloads included, the float output of the
// same batch given the cast inputs, widened (the two batches run the same
// kernels on the same floats, so a NaN input's payload, as the cast leaves
// it, comes through as it does for the float batch); each float output is
// that batch's floats; nothing past count is written.
TEST(Differential, DoubleCallsAreTheFloatCallsWidened) {
    std::mt19937 engine(2035);
    const std::int32_t predicts[] = {-2, -1, 0, 1, 1, 2, 3, 4, 10, 30, 129};
    for (int round = 0; round < 40; ++round) {
        const auto size = static_cast<std::size_t>(std::uniform_int_distribution<int>(1, 70)(engine));
        const std::int32_t roundPredicts[] = {predicts[engine() % std::size(predicts)],
                                              predicts[engine() % std::size(predicts)]};
        struct Series {
            std::int32_t values;
            bool inPlace;
            std::vector<double> input64, output64;  // input64 holds the output too in place
            std::vector<float> input, output;
            std::vector<float> twinInput, twinOutput;  // the float batch's
        };
        std::vector<Series> series(size);
        std::vector<VossFiltersCall> batch(size), twins(size);
        for (std::size_t k = 0; k < size; ++k) {
            Series& s = series[k];
            const bool voss = engine() % 4 != 0;
            const std::int32_t predict = voss ? roundPredicts[engine() % 2] : 0;
            const std::int32_t lead = voss ? 3 * std::max(predict, 0) + 5 : 5;
            const std::int32_t counts[] = {0, 1, lead, lead + 1, lead + 9, lead + 130, 700};
            const std::int32_t count = counts[engine() % std::size(counts)];
            // Floats or doubles by quads, so that quads of one type sit
            // beside quads of another.
            s.values = static_cast<std::int32_t>((k / 4 + static_cast<std::size_t>(round)) % 4);
            s.inPlace = (s.values == 0 || s.values == VOSSFILTERS_FLOAT64) && engine() % 3 == 0;
            const auto n = static_cast<std::size_t>(count);
            const std::vector<double> values =
                testing_series::DoubleWalk(n, static_cast<std::uint32_t>(engine()), engine() % 2 ? n / 8 + 3 : 3);
            const bool in64 = (s.values & VOSSFILTERS_INPUT_FLOAT64) != 0;
            const bool out64 = (s.values & VOSSFILTERS_OUTPUT_FLOAT64) != 0;
            s.twinInput = CastAll(values);
            s.twinInput.resize(n + kGuard, kSentinel);
            if (in64) {
                s.input64 = values;
                s.input64.resize(n + kGuard, kDoubleSentinel);
            } else {
                s.input = s.twinInput;
            }
            s.output64.assign(out64 && !s.inPlace ? n + kGuard : 0, kDoubleSentinel);
            s.output.assign(!out64 && !s.inPlace ? n + kGuard : 0, kSentinel);
            s.twinOutput.assign(n + kGuard, kSentinel);
            const std::int32_t kind = voss ? VOSSFILTERS_STREAM_VOSS : VOSSFILTERS_STREAM_WIDE_BAND_PASS;
            const std::int32_t period = RandomPeriod(engine);
            const float* input = in64 ? reinterpret_cast<const float*>(s.input64.data()) : s.input.data();
            float* output = s.inPlace ? const_cast<float*>(input)
                            : out64   ? reinterpret_cast<float*>(s.output64.data())
                                      : s.output.data();
            batch[k] = VossFiltersCall{input, output, kind, period, predict, count, -99, s.values};
            float* twinOutput = s.inPlace ? s.twinInput.data() : s.twinOutput.data();
            twins[k] = VossFiltersCall{s.twinInput.data(), twinOutput, kind, period, predict, count, -99, 0};
        }
        const VossFiltersStreamStatus expected = VossFiltersRunCalls(twins.data(), static_cast<std::int32_t>(size));
        ASSERT_EQ(VossFiltersRunCalls(batch.data(), static_cast<std::int32_t>(size)), expected) << "round " << round;
        for (std::size_t k = 0; k < size; ++k) {
            const Series& s = series[k];
            const VossFiltersCall& c = batch[k];
            SCOPED_TRACE(::testing::Message() << "round " << round << ", call " << k << ": kind " << c.kind
                                              << " period " << c.period << " predict " << c.predict << " count "
                                              << c.count << " values " << s.values
                                              << (s.inPlace ? " in place" : ""));
            EXPECT_EQ(c.status, twins[k].status);
            const std::vector<float>& floats = s.inPlace ? s.twinInput : s.twinOutput;
            if ((s.values & VOSSFILTERS_OUTPUT_FLOAT64) != 0) {
                std::vector<double> widened = WidenAll(floats);
                const auto n = static_cast<std::size_t>(std::max(c.count, 0));
                // Past count: the sentinels (in place, the input's).
                for (std::size_t i = n; i < widened.size(); ++i) widened[i] = kDoubleSentinel;
                EXPECT_EQ(FirstBitDifference(s.inPlace ? s.input64 : s.output64, widened), -1);
            } else {
                EXPECT_EQ(FirstBitDifference(s.inPlace ? s.input : s.output, floats), -1);
            }
        }
    }
}

// Strided arrays of doubles (or doubles one way and floats the other) in
// both memory orders, padded, reversed and in place: each element is the
// float strided call's on the cast array, widened, bit for bit; the
// padding is untouched. (Rows of adjacent series run kernels of their own
// for each value type, on the caller's rows: where two NaNs meet there,
// which one comes through is the compiler's choice of operand order, so any
// NaN matches any NaN, as between the float calls' own paths. The batches
// above run one kernel for both types, so their NaNs match bit for bit.)
TEST(Differential, DoubleStridedArraysAreTheFloatArraysWidened) {
    struct Case {
        bool voss;
        std::int32_t period, predict, series, count;
    };
    const Case cases[] = {{false, 20, 0, 37, 500}, {true, 20, 1, 64, 300}, {true, -14, 3, 13, 400},
                          {true, 0, 0, 9, 50},     {true, 33, 10, 19, 300}, {true, 20, 129, 3, 500},
                          {true, 20, 1, 1, 100},   {true, 20, 2, 7, 10}};
    std::mt19937 engine(2036);
    for (const Case& c : cases) {
        for (const Layout layout : kLayouts) {
            for (const std::int32_t values : {VOSSFILTERS_FLOAT64, VOSSFILTERS_INPUT_FLOAT64, VOSSFILTERS_OUTPUT_FLOAT64}) {
                for (const bool inPlace : {false, true}) {
                    if (inPlace && values != VOSSFILTERS_FLOAT64) continue;
                    SCOPED_TRACE(::testing::Message() << (c.voss ? "Voss" : "WideBandPassFilter") << " period "
                                                      << c.period << " predict " << c.predict << " series "
                                                      << c.series << " count " << c.count << " layout " << layout
                                                      << " values " << values << (inPlace ? " in place" : ""));
                    const std::ptrdiff_t series = c.series, count = c.count;
                    const auto [timeStride, seriesStride, origin, size] = LayoutStrides(layout, series, count);
                    const std::vector<double> input64 =
                        testing_series::DoubleWalk(size, static_cast<std::uint32_t>(engine()), size / 50 + 5);
                    std::vector<float> input = CastAll(input64);
                    std::vector<float> twin = inPlace ? input : std::vector<float>(size, kSentinel);
                    const std::int32_t kind = c.voss ? VOSSFILTERS_STREAM_VOSS : VOSSFILTERS_STREAM_WIDE_BAND_PASS;
                    ASSERT_EQ(VossFiltersRunStrided(kind, c.period, c.predict, c.count, c.series,
                                                    (inPlace ? twin.data() : input.data()) + origin, timeStride,
                                                    seriesStride, twin.data() + origin, timeStride, seriesStride),
                              VOSSFILTERS_STREAM_OK);
                    std::vector<double> output64 = inPlace ? input64 : std::vector<double>(size, kDoubleSentinel);
                    std::vector<float> output(size, kSentinel);
                    const void* in = (values & VOSSFILTERS_INPUT_FLOAT64) != 0
                                         ? static_cast<const void*>(output64.data() + origin)
                                         : static_cast<const void*>(input.data() + origin);
                    if (!inPlace && (values & VOSSFILTERS_INPUT_FLOAT64) != 0) in = input64.data() + origin;
                    void* out = (values & VOSSFILTERS_OUTPUT_FLOAT64) != 0 ? static_cast<void*>(output64.data() + origin)
                                                                          : static_cast<void*>(output.data() + origin);
                    ASSERT_EQ(VossFiltersRunStridedTyped(values, kind, c.period, c.predict, c.count, c.series, in,
                                                         timeStride, seriesStride, out, timeStride, seriesStride),
                              VOSSFILTERS_STREAM_OK);
                    if ((values & VOSSFILTERS_OUTPUT_FLOAT64) != 0) {
                        std::vector<double> expected = inPlace ? input64 : std::vector<double>(size, kDoubleSentinel);
                        for (std::ptrdiff_t s = 0; s < series; ++s) {
                            for (std::ptrdiff_t i = 0; i < count; ++i) {
                                const auto at = static_cast<std::size_t>(origin + i * timeStride + s * seriesStride);
                                expected[at] = static_cast<double>(twin[at]);
                            }
                        }
                        EXPECT_EQ(FirstDifference(output64, expected), -1);
                    } else {
                        EXPECT_EQ(FirstDifference(output, twin), -1);
                    }
                }
            }
        }
    }
}

// The value types' edges: an unknown one is refused, writing nothing; zero
// is the float call.
TEST(Differential, UnknownValueTypesAreRefused) {
    std::vector<double> input(50, 1.0), output(50, kDoubleSentinel);
    VossFiltersCall call{reinterpret_cast<const float*>(input.data()), reinterpret_cast<float*>(output.data()),
                         VOSSFILTERS_STREAM_VOSS, 20, 1, 50, -99, 4};
    EXPECT_EQ(VossFiltersRunCalls(&call, 1), VOSSFILTERS_STREAM_ERROR_ARGUMENT);
    EXPECT_EQ(call.status, VOSSFILTERS_STREAM_ERROR_ARGUMENT);
    EXPECT_EQ(VossFiltersRunStridedTyped(-1, VOSSFILTERS_STREAM_VOSS, 20, 1, 50, 1, input.data(), 1, 50,
                                         output.data(), 1, 50),
              VOSSFILTERS_STREAM_ERROR_ARGUMENT);
    EXPECT_EQ(FirstBitDifference(output, std::vector<double>(50, kDoubleSentinel)), -1);
}

#if VOSSFILTERS_LANES
// The lanes' kernels and driver as the exports run them (not recording), on
// every path this processor runs rather than the one the exports take: rows
// of adjacent series (a time-major array with padded rows, floats or
// doubles, in place or not; 64 series, one group of AVX-512's rows, and 70,
// groups taking their chunks in turn with a last one part full through the
// block), and separate series of spread counts through the block, every
// third in place. Every series is its batch call's floats, widened for
// doubles; the padding is left as it was.
TEST(Differential, LanesOfEveryPathMatchTheBatchCall) {
    namespace lanes = vossfilters::lanes;
    std::vector<lanes::LanePath> paths;
    for (const lanes::LanePath p : {lanes::LanePath::kSse2, lanes::LanePath::kAvx, lanes::LanePath::kAvx512}) {
        if (lanes::PathUsable(p)) paths.push_back(p);
    }
    const char* const pathNames[] = {"best", "SSE2", "AVX", "AVX-512"};
    std::mt19937 engine(2040);
    for (const lanes::LanePath path : paths) {
        for (const std::int32_t predict : {-1, 0, 1, 2, 3, 10}) {
            const bool voss = predict >= 0;
            const int kind = voss ? lanes::VossKind(3 * static_cast<std::int64_t>(predict)) : lanes::kBandPassKind;
            const std::ptrdiff_t first = lanes::FirstStepped(kind);
            auto NewCall = [&](std::int32_t count) {
                return Call{voss, RandomPeriod(engine), voss ? predict : 0, count,
                            static_cast<Shape>(engine() % kShapes), Seed(engine)};
            };
            for (const std::ptrdiff_t m : {64, 70}) {
                for (const int variant : {0, 1, 2, 3}) {
                    const bool doubles = variant >= 2, inPlace = variant % 2 != 0;
                    SCOPED_TRACE(::testing::Message() << pathNames[static_cast<int>(path)] << " lanes, "
                                                      << (voss ? "Voss predict " : "band-pass ") << predict << ", "
                                                      << m << " rows' series" << (doubles ? ", doubles" : ", floats")
                                                      << (inPlace ? ", in place" : ""));
                    const std::ptrdiff_t n = 700, stride = m + 2;
                    const auto size = static_cast<std::size_t>(n * stride);
                    std::vector<float> in(size, kSentinel), out(size, kSentinel);
                    std::vector<double> in64(size, kDoubleSentinel), out64(size, kDoubleSentinel);
                    std::vector<std::vector<float>> one;
                    std::vector<lanes::LaneJob> jobs;
                    for (std::ptrdiff_t s = 0; s < m; ++s) {
                        const Call call = NewCall(static_cast<std::int32_t>(n));
                        const std::vector<float> values = Input(call);
                        for (std::ptrdiff_t i = 0; i < n; ++i) {
                            in[static_cast<std::size_t>(i * stride + s)] = values[static_cast<std::size_t>(i)];
                            in64[static_cast<std::size_t>(i * stride + s)] = values[static_cast<std::size_t>(i)];
                        }
                        one.push_back(BatchCallOutput(call, values, inPlace));
                        lanes::LaneJob job{in.data() + s, stride, (inPlace ? in : out).data() + s, stride,
                                           nullptr, nullptr, call.period, n};
                        if (doubles) {
                            job.input = nullptr;
                            job.output = nullptr;
                            job.input64 = in64.data() + s;
                            job.output64 = (inPlace ? in64 : out64).data() + s;
                        }
                        jobs.push_back(job);
                    }
                    ASSERT_TRUE(lanes::RunRows<false>(path, kind, jobs.data(), m));
                    std::vector<double> got, expected;
                    for (std::ptrdiff_t i = 0; i < n; ++i) {
                        for (std::ptrdiff_t s = 0; s < stride; ++s) {
                            const auto at = static_cast<std::size_t>(i * stride + s);
                            const double now = doubles ? (inPlace ? in64 : out64)[at] : (inPlace ? in : out)[at];
                            got.push_back(now);
                            if (s >= m) {
                                expected.push_back(doubles ? kDoubleSentinel : kSentinel);
                            } else {
                                expected.push_back(one[static_cast<std::size_t>(s)][static_cast<std::size_t>(i)]);
                            }
                        }
                    }
                    EXPECT_EQ(FirstDifference(got, expected), -1);
                }
            }
            // Separate series through the block: counts from just past the
            // first stepped index up, longest first, every third in place.
            SCOPED_TRACE(::testing::Message() << pathNames[static_cast<int>(path)] << " lanes, "
                                              << (voss ? "Voss predict " : "band-pass ") << predict
                                              << ", separate series");
            std::vector<std::int32_t> counts;
            for (int s = 0; s < 75; ++s) {
                counts.push_back(std::uniform_int_distribution<std::int32_t>(static_cast<std::int32_t>(first) + 1,
                                                                             900)(engine));
            }
            std::sort(counts.rbegin(), counts.rend());
            std::vector<std::vector<float>> inputs, outputs, expected;
            std::vector<lanes::LaneJob> jobs;
            for (std::size_t s = 0; s < counts.size(); ++s) {
                const Call call = NewCall(counts[s]);
                const bool inPlace = s % 3 == 0;
                inputs.push_back(Input(call));
                expected.push_back(BatchCallOutput(call, inputs.back(), inPlace));
                outputs.push_back(inPlace ? inputs.back() : std::vector<float>{});
                outputs.back().resize(inputs.back().size() + kGuard, kSentinel);
                if (!inPlace) std::fill(outputs.back().begin(), outputs.back().end(), kSentinel);
                jobs.push_back({inPlace ? outputs.back().data() : inputs.back().data(), 1, outputs.back().data(), 1,
                                nullptr, nullptr, call.period, counts[s]});
            }
            ASSERT_TRUE(lanes::RunGroup<false>(path, kind, jobs.data(), static_cast<std::ptrdiff_t>(jobs.size())));
            for (std::size_t s = 0; s < counts.size(); ++s) {
                EXPECT_EQ(FirstDifference(outputs[s], expected[s]), -1) << "series " << s << ", count " << counts[s];
            }
        }
    }
}
#endif

// Rows of adjacent series whose output is larger than any cache (doubles
// written by non-temporal stores on 64-bit builds where the rows are
// 16-byte aligned): floats and doubles, the array on and off such a
// boundary, against each series' batch call.
TEST(Differential, RowsPastTheCachesMatchTheBatchCall) {
    std::mt19937 engine(2041);
    const std::ptrdiff_t series = 64, stride = series + 4;
    for (const bool doubles : {false, true}) {
        for (const std::ptrdiff_t offset : {0, 1}) {
            const bool voss = offset == 0;
            const std::ptrdiff_t count = doubles ? 140000 : 280000;  // 76 MB of output
            const Call shape{voss, 20, voss ? 1 : 0, static_cast<std::int32_t>(count), Shape::RandomWalk, 0};
            SCOPED_TRACE(::testing::Message() << (doubles ? "doubles" : "floats") << ", offset " << offset
                                              << (voss ? ", Voss predict 1" : ", band-pass"));
            const auto size = static_cast<std::size_t>(count * stride + offset);
            std::vector<float> in(size, kSentinel), out(size, kSentinel);
            std::vector<double> in64(doubles ? size : 0, kDoubleSentinel), out64(doubles ? size : 0, kDoubleSentinel);
            std::vector<std::vector<float>> one;
            for (std::ptrdiff_t s = 0; s < series; ++s) {
                Call call = shape;
                call.shape = s % 7 == 0 ? Shape::Specials : Shape::RandomWalk;
                call.seed = Seed(engine);
                const std::vector<float> values = Input(call);
                for (std::ptrdiff_t i = 0; i < count; ++i) {
                    const auto at = static_cast<std::size_t>(offset + i * stride + s);
                    in[at] = values[static_cast<std::size_t>(i)];
                    if (doubles) in64[at] = values[static_cast<std::size_t>(i)];
                }
                one.push_back(BatchCallOutput(call, values, false));
            }
            const std::int32_t kind = voss ? VOSSFILTERS_STREAM_VOSS : VOSSFILTERS_STREAM_WIDE_BAND_PASS;
            if (doubles) {
                ASSERT_EQ(VossFiltersRunStridedTyped(VOSSFILTERS_FLOAT64, kind, shape.period, shape.predict,
                                                     shape.count, series, in64.data() + offset, stride, 1,
                                                     out64.data() + offset, stride, 1),
                          VOSSFILTERS_STREAM_OK);
            } else {
                ASSERT_EQ(VossFiltersRunStrided(kind, shape.period, shape.predict, shape.count, series,
                                                in.data() + offset, stride, 1, out.data() + offset, stride, 1),
                          VOSSFILTERS_STREAM_OK);
            }
            std::vector<double> got(size), expected(size, doubles ? kDoubleSentinel : kSentinel);
            for (std::size_t at = 0; at < size; ++at) got[at] = doubles ? out64[at] : out[at];
            for (std::ptrdiff_t s = 0; s < series; ++s) {
                for (std::ptrdiff_t i = 0; i < count; ++i) {
                    expected[static_cast<std::size_t>(offset + i * stride + s)] =
                        one[static_cast<std::size_t>(s)][static_cast<std::size_t>(i)];
                }
            }
            EXPECT_EQ(FirstDifference(got, expected), -1);
        }
    }
}
