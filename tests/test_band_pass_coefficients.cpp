// ComputeBandPassCoefficients: the constants, period 20 and the range of alpha.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "band_pass.hpp"

using vossfilters::ComputeBandPassCoefficients;

TEST(BandPassCoefficients, DegToRadIsThePiOfTenDigits) {
    EXPECT_EQ(vossfilters::degToRad, 3.1415926535 / 180.0);
    EXPECT_NE(vossfilters::degToRad, 3.141592653589793 / 180.0);
}

// Golden doubles printed by CPython's math.cos/math.sqrt (glibc, x86-64) for the
// same expressions; the six-decimal values are the published worked example.
TEST(BandPassCoefficients, PeriodTwenty) {
    const auto c = ComputeBandPassCoefficients(20);
    EXPECT_NEAR(c.centreCos, 0.951057, 5e-7);
    EXPECT_NEAR(c.edgeCos, 0.996917, 5e-7);
    EXPECT_NEAR(c.alpha, 0.924390, 5e-7);
    EXPECT_DOUBLE_EQ(c.centreCos, 0.9510565162979283);
    EXPECT_DOUBLE_EQ(c.edgeCos, 0.9969173337333042);
    EXPECT_DOUBLE_EQ(c.alpha, 0.9243904916602892);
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
    EXPECT_EQ(lowest.centreCos, std::cos((vossfilters::degToRad * 360.0) / 2147483648.0));
    EXPECT_GT(lowest.alpha, 0.0);
    EXPECT_LE(lowest.alpha, 1.0);
}

TEST(BandPassCoefficients, PeriodZeroIsNaN) {
    const auto c = ComputeBandPassCoefficients(0);
    EXPECT_TRUE(std::isnan(c.centreCos));
    EXPECT_TRUE(std::isnan(c.edgeCos));
    EXPECT_TRUE(std::isnan(c.alpha));
}
