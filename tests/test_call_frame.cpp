// What every call promises the host: no state between calls, and the
// documented in-place result. (Concurrent calls: test_concurrency_stress.)
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "entry_points.hpp"
#include "reference_filters.hpp"
#include "test_series.hpp"
#include "vossfilters.h"

namespace {

struct Call {
    bool voss;
    std::int32_t period, predict, count;
    std::uint32_t seed;
};

// Always writes to a fresh array, so this is never an in-place call. The count must not be
// negative, and input must hold at least that many values; seed is not read here.
std::vector<float> Filter(const Call& call, const std::vector<float>& input) {
    std::vector<float> output(static_cast<std::size_t>(call.count));
    const entry_points::Filters library{WideBandPassFilter, Voss};
    library(call.voss, input.data(), call.period, call.predict, call.count, output.data());
    return output;
}

// Varied on purpose: period 0, a negative period, predict -1 and short and long counts. The test
// below picks entry 4 by index and gives it 2000 values, so keep its position and count in step
// with that.
const Call kCalls[] = {
    {false, 20, 0, 1000, 1}, {true, 20, 1, 1000, 2}, {true, 14, 3, 777, 3},  {false, 0, 0, 50, 4},
    {true, 48, 10, 2000, 5}, {false, 3, 0, 9, 6},    {true, -30, 2, 500, 7}, {true, 20, -1, 64, 8},
};

}  // namespace

TEST(CallFrame, SameArgumentsGiveIdenticalOutputWhateverRanBetween) {
    const Call target{true, 20, 2, 3000, 42};
    const auto input = testing_series::RandomWalk(3000, target.seed);
    const auto first = Filter(target, input);
    for (const Call& other : kCalls) {
        Filter(other, testing_series::RandomWalk(static_cast<std::size_t>(other.count), other.seed));
        // Repeated after each other call, so a failure points at the call that ran just before.
        ASSERT_TRUE(testing_series::SameBits(Filter(target, input), first));
    }
    const Call band{false, 20, 0, 3000, 42};
    const auto bandFirst = Filter(band, input);
    // Runs a Voss call between two band-pass calls, the reverse of most pairs above.
    Filter(kCalls[4], testing_series::RandomWalk(2000, 5));
    EXPECT_TRUE(testing_series::SameBits(Filter(band, input), bandFirst));
}

// One array as input and output: step i reads input[i - 2] after step i - 2
// replaced it with output[i - 2]. The reference reads and writes in that order.
TEST(CallFrame, InPlaceCallFollowsTheStepOrder) {
    const auto input = testing_series::RandomWalk(400, 17);
    for (std::int32_t predict : {-1, 0, 1, 2, 5}) {
        auto inPlace = input, expected = input;
        Voss(inPlace.data(), 20, predict, 400, inPlace.data());
        reference::Voss(expected.data(), 20, predict, 400, expected.data());
        EXPECT_EQ(testing_series::FirstDifference(inPlace, expected), -1) << "predict " << predict;
        // With predict -1 both outputs are zeros whatever the input holds, so in-place and
        // separate calls cannot differ.
        if (predict >= 0) {
            // Shows that the overlap matters: with predict 0, step 5 reads input[3], which in
            // place is already a leading zero.
            EXPECT_FALSE(testing_series::SameBits(inPlace, Filter({true, 20, predict, 400, 0}, input)));
        }
    }
    auto inPlace = input, expected = input;
    WideBandPassFilter(inPlace.data(), 20, 400, inPlace.data());
    reference::WideBandPass(expected.data(), 20, 400, expected.data());
    EXPECT_EQ(testing_series::FirstDifference(inPlace, expected), -1);
    EXPECT_FALSE(testing_series::SameBits(inPlace, Filter({false, 20, 0, 400, 0}, input)));
}
