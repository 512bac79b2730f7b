// Cosine, the library's own cos: correctly rounded values on every platform,
// and the coefficients of the committed reference vectors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "band_pass.hpp"
#include "cosine.hpp"
#include "reference_vectors.hpp"

using vossfilters::Cosine;

namespace {

std::uint64_t Bits(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

struct Value {
    double x, cosine;
};

// Correctly rounded cosines from mpmath (see the file's first lines).
const Value kValues[] = {
#include "data/cosine_values.inc"
};

}  // namespace

TEST(Cosine, MatchesCorrectlyRoundedValues) {
    ASSERT_GT(sizeof kValues / sizeof kValues[0], 500u);
    for (const Value& v : kValues) {
        EXPECT_EQ(Bits(Cosine(v.x)), Bits(v.cosine)) << std::hexfloat << "cos " << v.x << " gives " << Cosine(v.x)
                                                     << ", rounded correctly " << v.cosine;
        EXPECT_EQ(Bits(Cosine(-v.x)), Bits(v.cosine)) << std::hexfloat << "cos is even: " << -v.x;
    }
}

TEST(Cosine, SpecialValues) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(std::isnan(Cosine(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(Cosine(inf)));
    EXPECT_TRUE(std::isnan(Cosine(-inf)));
    EXPECT_EQ(Bits(Cosine(0.0)), Bits(1.0));
    EXPECT_EQ(Bits(Cosine(-0.0)), Bits(1.0));
    EXPECT_EQ(Bits(Cosine(std::numeric_limits<double>::denorm_min())), Bits(1.0));
    // Beyond the covered range: NaN.
    for (double x : {std::nextafter(vossfilters::cosineCoveredLimit, inf), 10.0, 1e6, -123456.789,
                     -std::numeric_limits<double>::max()}) {
        EXPECT_TRUE(std::isnan(Cosine(x))) << x;
    }
}

// Every case of the reference vectors carries its coefficient bits.
TEST(Cosine, CoefficientsOfTheReferenceVectors) {
    const std::vector<reference_vectors::Case> cases = reference_vectors::Load();
    ASSERT_GE(cases.size(), 40u) << "reference_vectors.txt missing or unreadable beside the test program";
    for (const auto& c : cases) {
        const vossfilters::BandPassCoefficients here = vossfilters::ComputeBandPassCoefficients(c.period);
        if (c.period == 0) {
            EXPECT_TRUE(std::isnan(here.centreCos) && std::isnan(here.edgeCos) && std::isnan(here.alpha)) << c.name;
            continue;
        }
        EXPECT_EQ(Bits(here.centreCos), c.centreCos) << c.name;
        EXPECT_EQ(Bits(here.edgeCos), c.edgeCos) << c.name;
        EXPECT_EQ(Bits(here.alpha), c.alpha) << c.name;
    }
}

