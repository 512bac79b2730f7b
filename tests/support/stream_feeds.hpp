// A series fed to a stream of the stream library, through its exports, in the
// ways a host feeds one: value by value, in random blocks (in place too), and
// with peeks, copies and save-and-restore between the updates. Each gives the
// floats of the whole series, to compare with the batch call's.
#ifndef VOSSFILTERS_TESTS_STREAM_FEEDS_HPP
#define VOSSFILTERS_TESTS_STREAM_FEEDS_HPP

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "test_series.hpp"
#include "vossfilters_stream.h"

namespace stream_feeds {

// The stream of Voss(period, predict) when `voss`, else of WideBandPassFilter(period).
inline VossFiltersStream* Open(bool voss, std::int32_t period, std::int32_t predict) {
    VossFiltersStream* s = nullptr;
    const VossFiltersStreamStatus status = voss ? VossFiltersVossStreamCreate(period, predict, &s)
                                                : VossFiltersWideBandPassStreamCreate(period, &s);
    EXPECT_EQ(status, VOSSFILTERS_STREAM_OK) << VossFiltersStreamStatusText(status);
    return s;
}

inline void Close(VossFiltersStream* s) { EXPECT_EQ(VossFiltersStreamDestroy(s), VOSSFILTERS_STREAM_OK); }

inline std::vector<float> ValueByValue(bool voss, std::int32_t period, std::int32_t predict,
                                       const std::vector<float>& input) {
    std::vector<float> output(input.size());
    VossFiltersStream* s = Open(voss, period, predict);
    if (s == nullptr) return output;
    for (std::size_t i = 0; i < input.size(); ++i) {
        EXPECT_EQ(VossFiltersStreamUpdate(s, input[i], &output[i]), VOSSFILTERS_STREAM_OK);
    }
    Close(s);
    return output;
}

// Blocks of random lengths, mostly short (0 to 3, so that blocks start at
// every offset from the warm-up and from each other), some long. In place:
// each block's output replaces its input, as in the batch call in place.
inline std::vector<float> RandomBlocks(bool voss, std::int32_t period, std::int32_t predict,
                                       const std::vector<float>& input, std::uint32_t seed, bool inPlace = false) {
    std::vector<float> io = input, separate(input.size());
    VossFiltersStream* s = Open(voss, period, predict);
    if (s == nullptr) return separate;
    std::mt19937 engine(seed);
    std::size_t at = 0;
    while (at < input.size()) {
        std::size_t n = engine() % 4 == 0 ? engine() % 300 : engine() % 4;
        if (n > input.size() - at) n = input.size() - at;
        float* out = inPlace ? io.data() + at : separate.data() + at;
        EXPECT_EQ(VossFiltersStreamUpdateMany(s, io.data() + at, static_cast<std::int32_t>(n), out),
                  VOSSFILTERS_STREAM_OK);
        at += n;
    }
    Close(s);
    return inPlace ? io : separate;
}

// Value by value and in blocks, with at random points: a peek (at the next
// value, and at another), which must give what the update then gives; a copy
// that takes over; a save and restore that takes over.
inline std::vector<float> WithPeeksAndCopies(bool voss, std::int32_t period, std::int32_t predict,
                                             const std::vector<float>& input, std::uint32_t seed) {
    std::vector<float> output(input.size());
    VossFiltersStream* s = Open(voss, period, predict);
    if (s == nullptr) return output;
    std::mt19937 engine(seed);
    std::size_t at = 0;
    while (at < input.size()) {
        const unsigned what = engine() % 8;
        if (what == 0) {
            float peeked = 0.0f, other = 0.0f;
            EXPECT_EQ(VossFiltersStreamPeek(s, input[at] * 1.5f + 1.0f, &other), VOSSFILTERS_STREAM_OK);
            EXPECT_EQ(VossFiltersStreamPeek(s, input[at], &peeked), VOSSFILTERS_STREAM_OK);
            EXPECT_EQ(VossFiltersStreamUpdate(s, input[at], &output[at]), VOSSFILTERS_STREAM_OK);
            EXPECT_TRUE(testing_series::Bits(peeked) == testing_series::Bits(output[at]) ||
                        (peeked != peeked && output[at] != output[at]))
                << "peek at " << at;
            ++at;
        } else if (what == 1) {
            VossFiltersStream* copy = nullptr;
            EXPECT_EQ(VossFiltersStreamClone(s, &copy), VOSSFILTERS_STREAM_OK);
            // The original goes on a little, then is replaced by the copy.
            float scratch = 0.0f;
            EXPECT_EQ(VossFiltersStreamUpdate(s, 7.0f, &scratch), VOSSFILTERS_STREAM_OK);
            Close(s);
            s = copy;
        } else if (what == 2) {
            std::size_t size = 0, written = 0;
            EXPECT_EQ(VossFiltersStreamSavedSize(s, &size), VOSSFILTERS_STREAM_OK);
            std::vector<unsigned char> bytes(size);
            EXPECT_EQ(VossFiltersStreamSave(s, bytes.data(), bytes.size(), &written), VOSSFILTERS_STREAM_OK);
            EXPECT_EQ(written, size);
            VossFiltersStream* restored = nullptr;
            EXPECT_EQ(VossFiltersStreamRestore(bytes.data(), bytes.size(), &restored), VOSSFILTERS_STREAM_OK);
            if (restored != nullptr) {
                Close(s);
                s = restored;
            }
        } else {
            std::size_t n = what == 3 ? engine() % 40 : 1;
            if (n > input.size() - at) n = input.size() - at;
            EXPECT_EQ(VossFiltersStreamUpdateMany(s, input.data() + at, static_cast<std::int32_t>(n), output.data() + at),
                      VOSSFILTERS_STREAM_OK);
            at += n;
        }
    }
    Close(s);
    return output;
}

}  // namespace stream_feeds

#endif
