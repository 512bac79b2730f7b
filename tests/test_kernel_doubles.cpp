// The kernels at full precision: every band-pass and predictor double of a
// few short calls, bit for bit, against the values the Python reading of the
// filters gives (tests/data/make_kernel_doubles.py). A float output hides
// most last-bit changes of the doubles behind its rounding (a contracted
// multiply-add, a sum taken in another order); these do not. The stream
// library's saved bytes hold the same doubles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "band_pass.hpp"
#include "recording_sink.hpp"
#include "test_series.hpp"
#include "voss_series.hpp"
#include "vossfilters_stream.h"
#include "wide_band_pass_series.hpp"

namespace {

struct KernelCase {
    const char* what;
    bool voss;
    std::int32_t period, predict, count;
    bool inPlace;
    double coefficients[3];  // centreCos, edgeCos, alpha
    const double* bandPass;
    const double* value;     // the double rounded into output[i]
};

#include "../data/kernel_doubles.inc"

using testing_series::Bits;

// Index of the first element whose bits differ, or -1.
long FirstDifference(const double* expected, const std::vector<double>& actual) {
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (Bits(expected[i]) != Bits(actual[i])) return static_cast<long>(i);
    }
    return -1;
}

void PrintTo(const KernelCase& c, std::ostream* os) { *os << c.what; }

class KernelDoubles : public ::testing::TestWithParam<KernelCase> {};

}  // namespace

TEST_P(KernelDoubles, EveryValueBitForBit) {
    const KernelCase& c = GetParam();
    const auto n = static_cast<std::size_t>(c.count);
    const vossfilters::BandPassCoefficients coefficients = vossfilters::ComputeBandPassCoefficients(c.period);
    // A cosine difference, told apart from a difference in the kernels.
    ASSERT_EQ(Bits(coefficients.centreCos), Bits(c.coefficients[0]));
    ASSERT_EQ(Bits(coefficients.edgeCos), Bits(c.coefficients[1]));
    ASSERT_EQ(Bits(coefficients.alpha), Bits(c.coefficients[2]));

    std::vector<vossfilters::VossKernels> paths{vossfilters::VossKernels::kSse2};
#if VOSSFILTERS_AVX
    if (c.voss && vossfilters::voss_detail::AvxUsable()) paths.push_back(vossfilters::VossKernels::kAvx);
#endif
    for (const vossfilters::VossKernels path : paths) {
        SCOPED_TRACE(path == vossfilters::VossKernels::kAvx ? "AVX blocks" : "SSE2 blocks");
        // One guard element past count, which must keep its value.
        std::vector<float> input(kWalk, kWalk + n), separate(n + 1, -7.0f);
        std::vector<double> bandPass(n), value(n);
        float* output = c.inPlace ? input.data() : separate.data();
        const testing_sinks::RecordingSink sink{output, bandPass.data(), value.data()};
        if (c.voss) {
            ASSERT_TRUE(vossfilters::VossSeries(input.data(), c.count, c.predict, coefficients, sink, path));
        } else {
            vossfilters::WideBandPassSeries(input.data(), c.count, coefficients, sink);
        }
        const long bandPassAt = FirstDifference(c.bandPass, bandPass);
        EXPECT_EQ(bandPassAt, -1) << "band-pass value "
                                  << (bandPassAt < 0 ? 0 : bandPass[static_cast<std::size_t>(bandPassAt)]);
        const long valueAt = FirstDifference(c.value, value);
        EXPECT_EQ(valueAt, -1) << "value " << (valueAt < 0 ? 0 : value[static_cast<std::size_t>(valueAt)]);
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(Bits(output[i]), Bits(static_cast<float>(c.value[i]))) << "output " << i;
        }
        if (!c.inPlace) {
            EXPECT_EQ(separate[n], -7.0f) << "written past count";
        }
    }
}

// The same doubles from the stream library's exports, as its saved bytes
// hold them: the series fed in blocks of 1 to 5 values (in place for the
// in-place cases), and after each block the last two band-pass doubles and
// the predictor's window, read from the bytes of a save.
TEST_P(KernelDoubles, StreamsHoldEveryValueBitForBit) {
    const KernelCase& c = GetParam();
    const auto n = static_cast<std::size_t>(c.count);
    VossFiltersStream* s = nullptr;
    ASSERT_EQ(c.voss ? VossFiltersVossStreamCreate(c.period, c.predict, &s)
                     : VossFiltersWideBandPassStreamCreate(c.period, &s),
              VOSSFILTERS_STREAM_OK);
    std::vector<float> input(kWalk, kWalk + n), separate(n);
    float* output = c.inPlace ? input.data() : separate.data();
    auto Double = [](const std::vector<unsigned char>& bytes, std::size_t at) {
        std::uint64_t bits = 0;
        for (int b = 7; b >= 0; --b) bits = (bits << 8) | bytes[at + static_cast<std::size_t>(b)];
        double x;
        std::memcpy(&x, &bits, sizeof x);
        return x;
    };
    const std::size_t order = c.voss && c.predict > 0 ? 3 * static_cast<std::size_t>(c.predict) : 0;
    std::size_t at = 0, block = 0;
    while (at < n) {
        const std::size_t size = std::min<std::size_t>(1 + block++ % 5, n - at);
        ASSERT_EQ(VossFiltersStreamUpdateMany(s, input.data() + at, static_cast<std::int32_t>(size), output + at),
                  VOSSFILTERS_STREAM_OK);
        at += size;
        std::size_t length = 0;
        ASSERT_EQ(VossFiltersStreamSavedSize(s, &length), VOSSFILTERS_STREAM_OK);
        std::vector<unsigned char> bytes(length);
        ASSERT_EQ(VossFiltersStreamSave(s, bytes.data(), length, &length), VOSSFILTERS_STREAM_OK);
        EXPECT_EQ(Bits(Double(bytes, 32)), Bits(c.bandPass[at - 1])) << "band-pass at " << at - 1;
        if (at >= 2) {
            EXPECT_EQ(Bits(Double(bytes, 40)), Bits(c.bandPass[at - 2])) << "band-pass at " << at - 2;
        }
        for (std::size_t j = 0; j < order && j < at; ++j) {
            const std::size_t i = at - 1 - j;  // window slot order - 1 - j
            EXPECT_EQ(Bits(Double(bytes, 56 + 8 * (order - 1 - j))), Bits(c.value[i])) << "predictor at " << i;
        }
    }
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(Bits(output[i]), Bits(static_cast<float>(c.value[i]))) << i;
    EXPECT_EQ(VossFiltersStreamDestroy(s), VOSSFILTERS_STREAM_OK);
}

INSTANTIATE_TEST_SUITE_P(Cases, KernelDoubles, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KernelCase>& param) {
                             return "Case" + std::to_string(param.index);
                         });
