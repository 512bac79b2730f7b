// Cosine, the library's own cos: correctly rounded values on every platform,
// glibc's bits for every angle the band-pass coefficients take, and the
// coefficients of the committed reference vectors from whichever cos this
// build uses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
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

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(NDEBUG)
constexpr bool kSlowBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSlowBuild = true;
#else
constexpr bool kSlowBuild = false;
#endif
#else
constexpr bool kSlowBuild = false;
#endif

// Sweeps shrink in sanitizer and Debug builds, which run them many times slower.
constexpr std::int32_t kLastPeriod = kSlowBuild ? 100000 : 2000000;
constexpr int kRandomArguments = kSlowBuild ? 200000 : 3000000;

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
    // Beyond the covered range the C library's cos answers (called at run
    // time here too: the compiler's folded cos need not be the C library's).
    for (double x : {std::nextafter(vossfilters::cosineCoveredLimit, inf), 10.0, 1e6, -123456.789,
                     -std::numeric_limits<double>::max()}) {
        volatile double argument = x;
        EXPECT_EQ(Bits(Cosine(x)), Bits(std::cos(argument))) << x;
    }
}

// The file's coefficient bits were written under glibc; this build's
// coefficients, from glibc's cos or from Cosine, must be the same.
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

#if defined(__GLIBC__)
// Cosine is what other platforms use in place of glibc's cos: it must give
// glibc's bits for both angles of every period swept, either sign.
TEST(Cosine, GivesGlibcBitsForEveryCoefficientAngle) {
    const double centreFactor = vossfilters::degToRad * 360.0;
    const double edgeFactor = (vossfilters::degToRad * vossfilters::bandwidth) * 360.0;
    std::int64_t differing = 0;
    for (std::int32_t period = 1; period <= kLastPeriod; ++period) {
        for (const double samples : {static_cast<double>(period), -static_cast<double>(period)}) {
            for (const double angle : {centreFactor / samples, edgeFactor / samples}) {
                if (Bits(Cosine(angle)) != Bits(std::cos(angle))) {
                    if (++differing <= 10) ADD_FAILURE() << std::hexfloat << "period " << samples << " angle " << angle;
                }
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

// glibc's cos is not correctly rounded everywhere (its bound is one ulp; the
// committed values hold arguments it rounds the other way, with the right
// answer). Over the covered range the two may differ by one ulp, and rarely.
TEST(Cosine, AgreesWithGlibcOverTheCoveredRange) {
    std::mt19937_64 engine(0x5eed);
    std::uniform_real_distribution<double> uniform(-vossfilters::cosineCoveredLimit,
                                                   vossfilters::cosineCoveredLimit);
    int differing = 0;
    for (int i = 0; i < kRandomArguments; ++i) {
        const double x = uniform(engine);
        const double mine = Cosine(x), glibc = std::cos(x);
        if (Bits(mine) == Bits(glibc)) continue;
        ++differing;
        ASSERT_TRUE(mine == std::nextafter(glibc, 2.0) || mine == std::nextafter(glibc, -2.0))
            << std::hexfloat << "cos " << x << ": " << mine << " against glibc's " << glibc;
    }
    EXPECT_LT(differing, kRandomArguments / 200);
    std::cout << differing << " of " << kRandomArguments << " arguments one ulp from glibc's cos\n";
}
#endif
