// Input series a host may well pass: NaN (missing bars), infinities, huge
// values and subnormals. They follow IEEE double arithmetic, without traps or
// crashes, and a NaN reaches exactly the outputs from the step that reads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "entry_points.hpp"
#include "reference_filters.hpp"
#include "test_series.hpp"
#include "vossfilters.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kMaxFloat = std::numeric_limits<float>::max();

struct Filter {
    const char* name;
    bool voss;
    std::int32_t predict;
    // Leading zeros: step i reads input[i] and input[i - 2] from i = lead on.
    std::int32_t lead;
};

const Filter kFilters[] = {
    {"WideBandPassFilter", false, 0, 5},
    {"Voss predict 0", true, 0, 5},
    {"Voss predict 1", true, 1, 8},
    {"Voss predict 2", true, 2, 11},
};

const entry_points::Filters kLibrary{WideBandPassFilter, Voss};
const entry_points::Filters kReference = entry_points::ReferenceFilters();

std::vector<float> Run(const entry_points::Filters& filters, const Filter& f, const std::vector<float>& input,
                       std::int32_t period) {
    std::vector<float> output(input.size());
    filters(f.voss, input.data(), period, f.predict, static_cast<std::int32_t>(input.size()), output.data());
    return output;
}

std::vector<float> Filtered(const Filter& f, const std::vector<float>& input, std::int32_t period = 20) {
    return Run(kLibrary, f, input, period);
}

std::vector<float> Reference(const Filter& f, const std::vector<float>& input, std::int32_t period = 20) {
    return Run(kReference, f, input, period);
}

}  // namespace

// A NaN at input[k] is first read at step k when k >= lead, at step k + 2 when
// k is lead - 2 or lead - 1, and never when k < lead - 2. From that step on
// every output is NaN (the recursions feed it back); before it every output
// is bit for bit what the clean series gives.
TEST(BadInput, NaNTurnsEveryOutputFromTheStepThatReadsItToNaN) {
    const std::vector<float> clean = testing_series::RandomWalk(64, 7);
    for (const Filter& f : kFilters) {
        const std::vector<float> cleanOutput = Filtered(f, clean);
        for (std::int32_t k = 0; k < f.lead + 4; ++k) {
            std::vector<float> input = clean;
            input[static_cast<std::size_t>(k)] = kNaN;
            const std::int32_t firstNaN = k >= f.lead ? k : (k >= f.lead - 2 ? k + 2 : 64);
            const std::vector<float> output = Filtered(f, input);
            for (std::int32_t i = 0; i < 64; ++i) {
                const float x = output[static_cast<std::size_t>(i)];
                if (i < firstNaN) {
                    ASSERT_EQ(testing_series::Bits(x), testing_series::Bits(cleanOutput[static_cast<std::size_t>(i)]))
                        << f.name << ", NaN at " << k << ", index " << i;
                } else {
                    ASSERT_TRUE(std::isnan(x)) << f.name << ", NaN at " << k << ", index " << i;
                }
            }
        }
    }
    // predict <= -1 reads no input: zeros whatever it holds.
    std::vector<float> input(40, kNaN), output(40, 1.0f);
    Voss(input.data(), 20, -1, 40, output.data());
    for (float x : output) ASSERT_EQ(testing_series::Bits(x), 0u);
}

// Infinities, the largest floats (whose differences and outputs overflow
// float) and runs of NaN: the same values as the reference kernel, no trap.
TEST(BadInput, NonFiniteAndHugeValuesFollowIeeeArithmetic) {
    struct Series {
        const char* name;
        std::vector<float> values;
    };
    auto walk = testing_series::RandomWalk(48, 3);
    auto spiked = [&](std::size_t at, float v) {
        auto s = walk;
        s[at] = v;
        return s;
    };
    std::vector<float> alternating(48);
    for (std::size_t i = 0; i < alternating.size(); ++i) alternating[i] = (i % 2 ? 1.0f : -1.0f) * kMaxFloat;
    std::vector<float> oscillating(48);
    for (std::size_t i = 0; i < oscillating.size(); ++i) oscillating[i] = (i % 4 < 2 ? 1.0f : -1.0f) * kMaxFloat;
    const Series kSeries[] = {
        {"+inf spike", spiked(20, kInf)},
        {"-inf spike", spiked(20, -kInf)},
        {"all +inf", std::vector<float>(48, kInf)},
        {"max float alternating", alternating},
        {"max float in pairs", oscillating},
        {"all NaN", std::vector<float>(48, kNaN)},
    };
    for (const Series& s : kSeries) {
        for (const Filter& f : kFilters) {
            for (std::int32_t period : {20, 4, 2, 0}) {
                const auto output = Filtered(f, s.values, period);
                const auto expected = Reference(f, s.values, period);
                for (std::size_t i = 0; i < output.size(); ++i) {
                    ASSERT_TRUE(entry_points::SameValue(output[i], expected[i]))
                        << s.name << ", " << f.name << ", period " << period << ", index " << i << ": "
                        << output[i] << " vs " << expected[i];
                }
            }
        }
    }
    // A float overflow in the rounded output is infinity: the largest floats
    // in pairs are a cycle of 4 samples, which a period of 4 passes whole, and
    // Voss with predict 0 scales that by 1.5.
    const auto huge = Filtered(kFilters[1], oscillating, 4);
    EXPECT_TRUE(std::any_of(huge.begin(), huge.end(), [](float x) { return std::isinf(x); }));
}

// Subnormal inputs are read as they are, and subnormal results are kept: no
// flush to zero on the way in or out (as a fast-math build would do).
TEST(BadInput, SubnormalsAreNeitherFlushedNorTrapped) {
    std::vector<float> input(40);
    const float step = std::ldexp(1.0f, -130);  // subnormal: below 2^-126
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<float>(i % 9) * step;
    ASSERT_EQ(std::fpclassify(input[3]), FP_SUBNORMAL);
    for (const Filter& f : kFilters) {
        const auto output = Filtered(f, input);
        EXPECT_EQ(testing_series::FirstDifference(output, Reference(f, input)), -1) << f.name;
        // The first computed value, gain * (1 - alpha) * 0.5 * 2 * step, is
        // itself subnormal.
        const float first = output[static_cast<std::size_t>(f.lead)];
        EXPECT_EQ(std::fpclassify(first), FP_SUBNORMAL) << f.name << ": " << first;
    }
}
