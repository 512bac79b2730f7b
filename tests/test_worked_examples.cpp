// The published worked examples and the closed forms of the first computed
// values, through the shared library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "reference_filters.hpp"
#include "test_series.hpp"
#include "vossfilters.h"

namespace {

// Six-decimal values from the worked examples of the filter's definition.
constexpr double kSixDecimals = 5e-7;

// Compares a series in two parts: the first leadingZeros values must be positive zero bit for bit,
// and the rest may differ by the rounding of the six-decimal figures.
void ExpectSeries(const std::vector<float>& actual, const std::vector<double>& expected,
                  std::size_t leadingZeros) {
    // The sizes must match before the loop, which indexes both vectors by the length of actual.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (i < leadingZeros) {
            // Comparing bits rejects -0.0f, which would pass an ordinary comparison with zero.
            EXPECT_EQ(testing_series::Bits(actual[i]), 0u) << "index " << i;
        } else {
            EXPECT_NEAR(actual[i], expected[i], kSixDecimals) << "index " << i;
        }
    }
}

}  // namespace

// On a ramp input[5] - input[3] is 2, so the first computed value is (1 - alpha) * 0.5 * 2 = 1 -
// alpha, here 0.075610.
TEST(WorkedExample, WideBandPassOnARamp) {
    std::vector<float> input(12), output(12);
    for (int i = 0; i < 12; ++i) input[i] = static_cast<float>(i);
    WideBandPassFilter(input.data(), 20, 12, output.data());
    ExpectSeries(output, {0, 0, 0, 0, 0, 0.075610, 0.213990, 0.397363, 0.605054, 0.815663, 1.009134, 1.168539}, 5);
}

// With predict 1 the order is 3, so output starts at index 8 with gain 3. There input[8] -
// input[6] is 1 - 6 = -5, and 3 * 0.5 * 0.07561 * -5 gives about -0.56707.
TEST(WorkedExample, VossOnASawtooth) {
    const std::vector<float> input = {0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4, 5};
    std::vector<float> output(20);
    Voss(input.data(), 20, 1, 20, output.data());
    std::vector<double> expected = {0, 0, 0, 0, 0, 0, 0, 0, -0.567071, -0.243956, -0.111318,
                                    0.097385, 0.293738, 0.674407, 0.135270};
    // Only 15 values are listed for the 20 computed, so the tail is dropped to satisfy the size
    // check.
    output.resize(expected.size());
    ExpectSeries(output, expected, 8);
}

// The first computed value is gain * (1 - alpha) * 0.5 * (input[s] - input[s - 2])
// with s = order + 5 and gain (order + 3) / 2; the band-pass alone has s = 5 and gain 1.
// predict 2 has the gain 4.5, which a gain computed in integers would cut to 4.
TEST(WorkedExample, FirstComputedValueHasClosedForm) {
    const auto input = testing_series::RandomWalk(64, 7);
    struct Case { std::int32_t period, predict; };
    for (const Case& k : {Case{20, 1}, Case{20, 2}, Case{20, 3}, Case{7, 2}, Case{-48, 1}}) {
        const double alpha = reference::Compute(k.period).alpha;
        const std::int64_t order = 3 * k.predict;
        // For predict 3 the order is 9, which gives gain 6 and s = 14.
        const double gain = (static_cast<double>(order) + 3) / 2;
        const std::size_t s = static_cast<std::size_t>(order + 5);
        const double difference = static_cast<double>(input[s]) - static_cast<double>(input[s - 2]);

        std::vector<float> output(64);
        Voss(input.data(), k.period, k.predict, 64, output.data());
        // This is an exact comparison, so the grouping of the factors matters: another order of
        // multiplication could round to a different last bit.
        EXPECT_EQ(output[s], static_cast<float>(gain * (((1.0 - alpha) * 0.5) * difference)))
            << "period " << k.period << " predict " << k.predict;
        // The value just before s must still be zero, which pins the index where output starts.
        EXPECT_EQ(testing_series::Bits(output[s - 1]), 0u);

        WideBandPassFilter(input.data(), k.period, 64, output.data());
        EXPECT_EQ(output[5], static_cast<float>(((1.0 - alpha) * 0.5) *
                                                (static_cast<double>(input[5]) - static_cast<double>(input[3]))));
    }
}

// predict 0: no weighted sum and gain 1.5, on the band-pass's own 64-bit series.
TEST(WorkedExample, PredictZeroIsOneAndAHalfTimesTheBandPass) {
    const auto input = testing_series::RandomWalk(500, 11);
    for (std::int32_t period : {2, 9, 20, 61}) {
        const std::vector<double> bandPass = reference::BandPassSeries(input.data(), period, 500);
        std::vector<float> output(500);
        Voss(input.data(), period, 0, 500, output.data());
        for (std::size_t i = 0; i < 500; ++i) {
            // The product is formed in double and narrowed once. Scaling the band-pass's float
            // output instead would round twice and could miss the exact bits.
            ASSERT_EQ(testing_series::Bits(output[i]), testing_series::Bits(static_cast<float>(1.5 * bandPass[i])))
                << "period " << period << " index " << i;
        }
    }
}

// Only input[order + 3] onwards can influence any output.
TEST(WorkedExample, EarliestSamplesNeverMatter) {
    const auto input = testing_series::RandomWalk(80, 3);
    for (std::int32_t predict : {-1, 0, 1, 2, 3}) {
        // For predict 1 this is 6, matching the first output at index 8, which uses input[8] -
        // input[6]. A negative predict sets it to 80, so the whole input is replaced and the
        // output must still not change.
        const std::int64_t firstRead = predict < 0 ? 80 : 3 * predict + 3;
        auto changed = input;
        // The replacement is huge so that even a small influence on an output would show.
        for (std::int64_t i = 0; i < firstRead && i < 80; ++i) changed[i] = -1e30f;
        std::vector<float> a(80), b(80);
        Voss(input.data(), 20, predict, 80, a.data());
        Voss(changed.data(), 20, predict, 80, b.data());
        EXPECT_TRUE(testing_series::SameBits(a, b)) << "predict " << predict;
        if (predict >= 0) {
            changed = input;
            // The counterpart: changing the first sample that counts must alter the output,
            // otherwise the boundary would be set too low.
            changed[firstRead] += 1.0f;
            Voss(changed.data(), 20, predict, 80, b.data());
            EXPECT_FALSE(testing_series::SameBits(a, b)) << "predict " << predict;
        }
    }
}

// Every difference between samples two apart is zero here, so nothing enters the filter whatever
// the gain.
TEST(WorkedExample, ConstantInputGivesZero) {
    const std::vector<float> input(200, 1234.5f);
    // Starting from 1 shows that the zeros were written by the call, leading ones included.
    std::vector<float> output(200, 1.0f);
    WideBandPassFilter(input.data(), 20, 200, output.data());
    for (float x : output) ASSERT_EQ(x, 0.0f);
    for (std::int32_t predict : {0, 1, 3}) {
        // Refilled before each call, because zeros left by the previous one would hide an output
        // that was never written.
        std::fill(output.begin(), output.end(), 1.0f);
        Voss(input.data(), 20, predict, 200, output.data());
        for (float x : output) ASSERT_EQ(x, 0.0f) << "predict " << predict;
    }
}
