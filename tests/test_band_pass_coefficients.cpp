// ComputeBandPassCoefficients: the constants, period 20 and the range of alpha.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "band_pass.hpp"
#include "cosine.hpp"

using vossfilters::ComputeBandPassCoefficients;

TEST(BandPassCoefficients, DegToRadIsThePiOfTenDigits) {
    EXPECT_EQ(vossfilters::degToRad, 3.1415926535 / 180.0);
    EXPECT_NE(vossfilters::degToRad, 3.141592653589793 / 180.0);
}

// Period 20 (the worked example's 0.951057, 0.996917, 0.924390), bit for bit:
// the cosines of the same angles from mpmath at 256 bits rounded to nearest,
// alpha from them by the same expression in Python's double arithmetic.
TEST(BandPassCoefficients, PeriodTwenty) {
    const auto c = ComputeBandPassCoefficients(20);
    EXPECT_EQ(c.centreCos, 0x1.e6f0e1344b6a0p-1);  // 0.9510565162979283
    EXPECT_EQ(c.edgeCos, 0x1.fe6bf2e2666e2p-1);    // 0.9969173337333042
    EXPECT_EQ(c.alpha, 0x1.d949b5e4d41f8p-1);      // 0.9243904916602892
}

TEST(BandPassCoefficients, AlphaLiesInUnitIntervalAndRisesTowardsOne) {
    double previous = 0.0;
    for (std::int32_t period = 2; period <= 5000; ++period) {
        const double alpha = ComputeBandPassCoefficients(period).alpha;
        ASSERT_GT(alpha, 0.0) << period;
        ASSERT_LE(alpha, 1.0) << period;
        ASSERT_GT(alpha, previous) << period;
        previous = alpha;
    }
    EXPECT_GT(ComputeBandPassCoefficients(1000000).alpha, 0.99999);
    EXPECT_LE(ComputeBandPassCoefficients(std::numeric_limits<std::int32_t>::max()).alpha, 1.0);
}

TEST(BandPassCoefficients, NegativePeriodGivesTheSameBits) {
    for (std::int32_t period : {1, 2, 3, 7, 20, 333, 65536, std::numeric_limits<std::int32_t>::max()}) {
        const auto positive = ComputeBandPassCoefficients(period);
        const auto negative = ComputeBandPassCoefficients(-period);
        EXPECT_EQ(positive.centreCos, negative.centreCos) << period;
        EXPECT_EQ(positive.edgeCos, negative.edgeCos) << period;
        EXPECT_EQ(positive.alpha, negative.alpha) << period;
    }
    // INT32_MIN has no int negation; its coefficients are those of 2^31.
    const auto lowest = ComputeBandPassCoefficients(std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(lowest.centreCos, vossfilters::Cosine((vossfilters::degToRad * 360.0) / 2147483648.0));
    EXPECT_EQ(lowest.edgeCos,
              vossfilters::Cosine(((vossfilters::degToRad * vossfilters::bandwidth) * 360.0) / 2147483648.0));
    EXPECT_GT(lowest.alpha, 0.0);
    EXPECT_LE(lowest.alpha, 1.0);
}

TEST(BandPassCoefficients, PeriodZeroIsNaN) {
    const auto c = ComputeBandPassCoefficients(0);
    EXPECT_TRUE(std::isnan(c.centreCos));
    EXPECT_TRUE(std::isnan(c.edgeCos));
    EXPECT_TRUE(std::isnan(c.alpha));
}
