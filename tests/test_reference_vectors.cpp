// The committed reference vectors through the library's exports, and through
// the stream library's: every build, Linux or Windows, gives exactly the
// numbers in the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "entry_points.hpp"
#include "reference_vectors.hpp"
#include "stream_feeds.hpp"
#include "vossfilters.h"

namespace {

constexpr std::uint32_t kSentinelBits = 0x7fc0deadu;

}  // namespace

TEST(ReferenceVectors, EveryCaseMatches) {
    const std::vector<reference_vectors::Case> cases = reference_vectors::Load();
    ASSERT_GE(cases.size(), 40u) << "reference_vectors.txt missing or unreadable beside the test program";
    const entry_points::Filters library{WideBandPassFilter, Voss};
    for (const auto& c : cases) {
        // One guard element past count, which must stay as it was.
        std::vector<float> output(c.expected.size() + 1, reference_vectors::Float(kSentinelBits));
        library(c.voss, c.input.data(), c.period, c.predict, c.count, output.data());
        EXPECT_EQ(reference_vectors::Mismatch(c, output.data()), "");
        std::uint32_t guard;
        std::memcpy(&guard, &output.back(), sizeof guard);
        EXPECT_EQ(guard, kSentinelBits) << c.name << ": written past count";
    }
}

// Every case through the stream library: fed value by value, in random
// blocks and with peeks, copies and restores between, the same numbers.
TEST(ReferenceVectors, StreamsGiveEveryCase) {
    const std::vector<reference_vectors::Case> cases = reference_vectors::Load();
    ASSERT_GE(cases.size(), 40u);
    std::uint32_t seed = 1;
    for (const auto& c : cases) {
        // No stream opens below predict -1; and none is made here for the
        // largest predict (its state would take 100 GB).
        if (c.count < 0 || (c.voss && (c.predict < -1 || c.predict > 1000000))) continue;
        const std::vector<float> input(c.input.begin(), c.input.begin() + c.count);
        EXPECT_EQ(reference_vectors::Mismatch(c, stream_feeds::ValueByValue(c.voss, c.period, c.predict, input).data()),
                  "")
            << "value by value";
        EXPECT_EQ(
            reference_vectors::Mismatch(c, stream_feeds::RandomBlocks(c.voss, c.period, c.predict, input, ++seed).data()),
            "")
            << "random blocks";
        EXPECT_EQ(reference_vectors::Mismatch(
                      c, stream_feeds::WithPeeksAndCopies(c.voss, c.period, c.predict, input, ++seed).data()),
                  "")
            << "with peeks and copies";
    }
}

// In the file as in the published worked examples: the vectors are the
// filters they claim to be, not only self-consistent.
TEST(ReferenceVectors, HoldTheWorkedExamples) {
    const std::vector<reference_vectors::Case> cases = reference_vectors::Load();
    struct Example {
        const char* name;
        std::size_t index;
        double value;  // six decimals
    };
    const Example examples[] = {
        {"WideBandPassFilter ramp 20 - 12", 5, 0.075610},
        {"WideBandPassFilter ramp 20 - 12", 11, 1.168539},
        {"Voss sawtooth 20 1 20", 8, -0.567071},
        {"Voss sawtooth 20 1 20", 14, 0.135270},
    };
    for (const Example& e : examples) {
        bool found = false;
        for (const auto& c : cases) {
            if (c.name != e.name) continue;
            found = true;
            EXPECT_NEAR(reference_vectors::Float(c.expected[e.index]), e.value, 5e-7) << e.name << " " << e.index;
        }
        EXPECT_TRUE(found) << e.name;
    }
}
