// Every edge of the arguments, through the shared library: what lands in
// output[0 .. count), that nothing at or past count is written, and that
// leading zeros are +0.0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

#include "entry_points.hpp"
#include "reference_filters.hpp"
#include "test_series.hpp"
#include "vossfilters.h"

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
// Compared as bits, since a NaN is unequal even to itself and a plain float comparison could not
// recognise it.
constexpr std::uint32_t kSentinelBits = 0x7fc0deadu;  // a quiet NaN no filter produces
// Length of the sentinel tail behind the n output elements, so a write anywhere from count to
// count + 15 shows.
constexpr std::size_t kGuard = 16;

enum class Filter { WideBandPass, Voss };

struct EdgeCase {
    const char* name;
    Filter filter;
    std::int32_t period;
    std::int32_t predict;  // Voss only
    std::int32_t count;
    // States whether the elements from the first computed one on must be NaN. Period 0 with
    // predict -1 carries false, because a negative predict gives zeros whatever the period.
    bool nanAfterLeadingZeros;  // period 0
};

// GoogleTest prints a failing case's parameter: its name, not its bytes.
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

// The count groups straddle the number of leading zeros, 3 * predict + 5 for Voss: predict 2 gives
// 11, so count 11 is zeros only and count 12 has one computed element, at index 11. 715827883 is
// the smallest predict whose triple, 2147483649, passes INT32_MAX. Names must stay distinct once
// their punctuation has become underscores, because they turn into test names.
const EdgeCase kCases[] = {
    // count
    {"wbp count negative", Filter::WideBandPass, 20, 0, -1, false},
    {"wbp count lowest", Filter::WideBandPass, 20, 0, kMin, false},
    {"wbp count zero", Filter::WideBandPass, 20, 0, 0, false},
    {"wbp count 1", Filter::WideBandPass, 20, 0, 1, false},
    {"wbp count 4", Filter::WideBandPass, 20, 0, 4, false},
    {"wbp count 5", Filter::WideBandPass, 20, 0, 5, false},
    {"wbp count 6", Filter::WideBandPass, 20, 0, 6, false},
    {"wbp count 7", Filter::WideBandPass, 20, 0, 7, false},
    // period
    {"wbp period 0", Filter::WideBandPass, 0, 0, 40, true},
    {"wbp period 1", Filter::WideBandPass, 1, 0, 40, false},
    {"wbp period 2", Filter::WideBandPass, 2, 0, 40, false},
    {"wbp period -20", Filter::WideBandPass, -20, 0, 40, false},
    {"wbp period INT32_MIN", Filter::WideBandPass, kMin, 0, 40, false},
    {"wbp period INT32_MAX", Filter::WideBandPass, kMax, 0, 40, false},
    // count around order + 5
    {"voss count negative", Filter::Voss, 20, 1, -5, false},
    {"voss count zero", Filter::Voss, 20, 1, 0, false},
    {"voss p1 count 7", Filter::Voss, 20, 1, 7, false},
    {"voss p1 count 8", Filter::Voss, 20, 1, 8, false},
    {"voss p1 count 9", Filter::Voss, 20, 1, 9, false},
    {"voss p2 count 11", Filter::Voss, 20, 2, 11, false},
    {"voss p2 count 12", Filter::Voss, 20, 2, 12, false},
    {"voss p3 count 14", Filter::Voss, 20, 3, 14, false},
    {"voss p3 count 15", Filter::Voss, 20, 3, 15, false},
    // predict
    {"voss predict 0", Filter::Voss, 20, 0, 40, false},
    {"voss predict 0 count 5", Filter::Voss, 20, 0, 5, false},
    {"voss predict -1", Filter::Voss, 20, -1, 40, false},
    {"voss predict -1 period 0", Filter::Voss, 0, -1, 40, false},
    {"voss predict -2", Filter::Voss, 20, -2, 40, false},
    {"voss predict INT32_MIN", Filter::Voss, 20, kMin, 40, false},
    {"voss predict INT32_MAX", Filter::Voss, 20, kMax, 40, false},
    {"voss predict 715827883", Filter::Voss, 20, 715827883, 40, false},  // 3 * predict overflows int32
    {"voss predict -715827883", Filter::Voss, 20, -715827883, 40, false},
    // period
    {"voss period 0", Filter::Voss, 0, 2, 40, true},
    {"voss period 1", Filter::Voss, 1, 1, 40, false},
    {"voss period 2", Filter::Voss, 2, 1, 40, false},
    {"voss period -20", Filter::Voss, -20, 2, 40, false},
    {"voss period INT32_MIN", Filter::Voss, kMin, 1, 40, false},
    {"voss period INT32_MAX", Filter::Voss, kMax, 1, 40, false},
};

class ArgumentEdges : public ::testing::TestWithParam<EdgeCase> {};

// Runs the library and the reference on the same arguments, then checks the tail, the bits against
// the reference, the leading zeros and the NaN state of the rest, in that order.
TEST_P(ArgumentEdges, WritesExactlyTheDefinedElements) {
    const EdgeCase& k = GetParam();
    // Clamped before the cast: a count of -1 cast straight to size_t would ask for an enormous
    // vector.
    const std::size_t n = static_cast<std::size_t>(std::max(k.count, 0));
    const std::vector<float> input = testing_series::RandomWalk(n, 1234);
    const float sentinel = [] { float f; std::memcpy(&f, &kSentinelBits, 4); return f; }();
    // Both start as sentinels, so an element left unwritten is still a NaN and fails the zero
    // check or, where no NaN is expected, the isnan check.
    std::vector<float> buffer(n + kGuard, sentinel), expected(n, sentinel);

    // With count at or below zero the filters get a null input, so they must return before reading
    // it.
    const float* in = n ? input.data() : nullptr;
    const bool voss = k.filter == Filter::Voss;
    const entry_points::Filters library{WideBandPassFilter, Voss}, oracle = entry_points::ReferenceFilters();
    // Passes k.count itself, not n, so negative counts reach the entry point. The output pointer
    // is valid even then and points at the sentinel tail.
    library(voss, in, k.period, k.predict, k.count, buffer.data());
    oracle(voss, in, k.period, k.predict, k.count, expected.data());

    // Has to run before the resize below, which drops the tail.
    for (std::size_t i = n; i < buffer.size(); ++i) {
        ASSERT_EQ(testing_series::Bits(buffer[i]), kSentinelBits) << "written past count at " << i;
    }
    buffer.resize(n);
    EXPECT_EQ(testing_series::FirstDifference(buffer, expected), -1);
    const std::size_t lead = static_cast<std::size_t>(entry_points::LeadingZeros(voss, k.predict, k.count));
    for (std::size_t i = 0; i < lead; ++i) {
        // Comparing bits rejects -0.0, which equals 0.0f as a float but has its sign bit set.
        ASSERT_EQ(testing_series::Bits(buffer[i]), 0u) << "leading zero at " << i;
    }
    for (std::size_t i = lead; i < n; ++i) {
        // For period 0 with predict 2 and count 40 this expects 11 zeros followed by 29 NaN.
        ASSERT_EQ(std::isnan(buffer[i]), k.nanAfterLeadingZeros) << "index " << i;
    }
    // Huge periods give alpha == 1 and so a band-pass of exact zeros.
    const bool passesSomething = std::llabs(static_cast<long long>(k.period)) < 1000000;
    // Keeps the test from passing on two outputs that agree only because both are zero throughout.
    // Without computed elements the range is empty and any_of would be false, so those cases are
    // left out.
    if (lead < n && !k.nanAfterLeadingZeros && passesSomething) {
        EXPECT_TRUE(std::any_of(buffer.begin() + static_cast<long>(lead), buffer.end(),
                                [](float x) { return x != 0.0f; }));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ArgumentEdges, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EdgeCase>& param) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "voss predict -1" becomes "voss_predict__1".
                             std::string name = param.param.name;
                             std::replace_if(name.begin(), name.end(),
                                             [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
                             return name;
                         });

// A negative period is the same filter as its absolute value, bit for bit.
TEST(ArgumentEdges, NegativePeriodMatchesAbsoluteValue) {
    const auto input = testing_series::RandomWalk(300, 99);
    // INT32_MIN cannot join this list, because negating it overflows int32; the table above covers
    // it against the reference instead.
    for (std::int32_t period : {2, 3, 20, 101, kMax}) {
        std::vector<float> positive(300), negative(300);
        WideBandPassFilter(input.data(), period, 300, positive.data());
        WideBandPassFilter(input.data(), -period, 300, negative.data());
        // Checked before the Voss calls, which reuse both vectors.
        EXPECT_TRUE(testing_series::SameBits(positive, negative)) << period;
        Voss(input.data(), period, 2, 300, positive.data());
        Voss(input.data(), -period, 2, 300, negative.data());
        EXPECT_TRUE(testing_series::SameBits(positive, negative)) << period;
    }
}

}  // namespace
