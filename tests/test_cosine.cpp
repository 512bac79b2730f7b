// Cosine, the library's own cos. Both roads to it, the quick evaluation with
// its rounding test and the long road it falls back on, and the pair the
// coefficients take (Cosines) give the correctly rounded values from mpmath;
// the rounding test hands the hard-to-round arguments to the long road; and
// the roads agree bit for bit over every coefficient angle and over the whole
// covered range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "band_pass.hpp"
#include "cosine.hpp"
#include "reference_vectors.hpp"
#include "test_series.hpp"

using vossfilters::Cosine;
using vossfilters::CosineFast;
using vossfilters::CosineSlow;

namespace {

using testing_series::Bits;

struct Value {
    double x, cosine;
    bool hardToRound = false;  // cos x within 2^-12 ulp of a midpoint between doubles
};

// Correctly rounded cosines from mpmath (see the file's first lines).
const Value kValues[] = {
#include "data/cosine_values.inc"
};

struct Road {
    const char* name;
    double (*cosine)(double);
};
// Cosines, the pair the coefficients take, in either place.
const Road kRoads[] = {{"Cosine", Cosine},
                       {"CosineSlow", CosineSlow},
                       {"Cosines, first", [](double x) { return vossfilters::Cosines(x, 1.0).first; }},
                       {"Cosines, second", [](double x) { return vossfilters::Cosines(0.5, x).second; }}};

}  // namespace

TEST(Cosine, MatchesCorrectlyRoundedValues) {
    ASSERT_GT(sizeof kValues / sizeof kValues[0], 800u);
    for (const Road& road : kRoads) {
        for (const Value& v : kValues) {
            EXPECT_EQ(Bits(road.cosine(v.x)), Bits(v.cosine))
                << road.name << std::hexfloat << ": cos " << v.x << " gives " << road.cosine(v.x)
                << ", rounded correctly " << v.cosine;
            EXPECT_EQ(Bits(road.cosine(-v.x)), Bits(v.cosine)) << road.name << std::hexfloat << ": cos is even: " << -v.x;
        }
    }
}

// Where the quick evaluation gives a value, it is the correctly rounded one
// (so a wrong value cannot hide behind the long road).
TEST(Cosine, QuickEvaluationIsRightWhereItAnswers) {
    int answered = 0;
    for (const Value& v : kValues) {
        const std::optional<double> quick = CosineFast(v.x);
        if (!quick) continue;
        ++answered;
        EXPECT_EQ(Bits(*quick), Bits(v.cosine)) << std::hexfloat << "cos " << v.x << " gives " << *quick;
    }
    EXPECT_GT(answered, 500);
}

// Their cosine lies within 2^-12 ulp of a rounding midpoint. The quick
// evaluation's error bound, 2^-65.1 of the value, is at most 2^-12.1 ulp, and
// its rounding test leaves 2^-9 ulp: it must decide none of them.
TEST(Cosine, HardToRoundValuesTakeTheLongRoad) {
    int hard = 0, decided = 0;
    for (const Value& v : kValues) {
        if (!v.hardToRound) continue;
        ++hard;
        for (const double x : {v.x, -v.x}) {
            if (CosineFast(x).has_value()) {
                ++decided;
                ADD_FAILURE() << std::hexfloat << "the quick evaluation decided cos " << x;
            }
        }
    }
    EXPECT_GT(hard, 400);
    EXPECT_EQ(decided, 0);
}

TEST(Cosine, SpecialValues) {
    const double inf = std::numeric_limits<double>::infinity();
    for (const Road& road : kRoads) {
        EXPECT_TRUE(std::isnan(road.cosine(std::numeric_limits<double>::quiet_NaN()))) << road.name;
        EXPECT_EQ(Bits(road.cosine(0.0)), Bits(1.0)) << road.name;
        EXPECT_EQ(Bits(road.cosine(-0.0)), Bits(1.0)) << road.name;
        EXPECT_EQ(Bits(road.cosine(std::numeric_limits<double>::denorm_min())), Bits(1.0)) << road.name;
        EXPECT_EQ(Bits(road.cosine(std::numeric_limits<double>::min())), Bits(1.0)) << road.name;
        // Infinities (the angles of period 0) and everything else beyond the
        // covered range give NaN.
        for (const double x : {inf, -inf, std::nextafter(vossfilters::cosineCoveredLimit, inf), 10.0, 1e6,
                               -123456.789, -std::numeric_limits<double>::max()}) {
            EXPECT_TRUE(std::isnan(road.cosine(x))) << road.name << " " << x;
        }
    }
    for (const double x : {std::numeric_limits<double>::quiet_NaN(), inf, 9.0}) {
        EXPECT_FALSE(CosineFast(x).has_value()) << x;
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

// Both angles of every period from 1 to 2,000,000, the odd periods with
// negative angles (a negative period's): the quick evaluation, where it
// answers, and the pair the coefficients take, against the long road.
TEST(Cosine, EveryCoefficientAngleTheSameByBothRoads) {
    constexpr std::int32_t kLastPeriod = 2000000;
    const double centreFactor = vossfilters::degToRad * 360.0;
    const double edgeFactor = (vossfilters::degToRad * vossfilters::bandwidth) * 360.0;
    std::int64_t angles = 0, longRoad = 0, differing = 0;
    for (std::int32_t period = 1; period <= kLastPeriod; ++period) {
        const double samples = (period & 1) != 0 ? -static_cast<double>(period) : static_cast<double>(period);
        const double centre = centreFactor / samples, edge = edgeFactor / samples;
        const vossfilters::CosinePair pair = vossfilters::Cosines(centre, edge);
        for (const auto& [angle, paired] : {std::pair{centre, pair.first}, std::pair{edge, pair.second}}) {
            ++angles;
            const double slow = CosineSlow(angle);
            const std::optional<double> quick = CosineFast(angle);
            if (!quick) ++longRoad;
            if (((quick && Bits(*quick) != Bits(slow)) || Bits(paired) != Bits(slow)) && ++differing <= 10) {
                ADD_FAILURE() << std::hexfloat << "period " << samples << ", angle " << angle << ": quick "
                              << quick.value_or(0.0) << ", paired " << paired << ", long road " << slow;
            }
        }
    }
    EXPECT_EQ(differing, 0);
    // The rounding test gives up about once in 256; far more would mean it
    // is wrongly strict (the library slower for nothing).
    EXPECT_LT(longRoad, angles / 100);
    std::cout << longRoad << " of " << angles << " angles took the long road\n";
}

// Seeded uniform arguments over the whole covered range, and the doubles
// around every boundary between two table steps (k + 1/2) pi / 128, where the
// remainder is largest and k may round either way.
TEST(Cosine, CoveredRangeTheSameByBothRoads) {
    std::vector<double> arguments;
    std::mt19937_64 engine(0x5eed);
    std::uniform_real_distribution<double> uniform(-vossfilters::cosineCoveredLimit, vossfilters::cosineCoveredLimit);
    for (int i = 0; i < 1000000; ++i) arguments.push_back(uniform(engine));
    const double pi = 3.141592653589793;
    for (int k = 0; k <= 326; ++k) {
        double x = (k + 0.5) * (pi / 128.0);
        for (int i = 0; i < 8; ++i) x = std::nextafter(x, 0.0);
        for (int i = 0; i < 16 && x <= vossfilters::cosineCoveredLimit; ++i, x = std::nextafter(x, 9.0)) {
            arguments.push_back(x);
        }
    }
    std::int64_t differing = 0;
    for (const double x : arguments) {
        const std::optional<double> quick = CosineFast(x);
        if (quick && Bits(*quick) != Bits(CosineSlow(x)) && ++differing <= 10) {
            ADD_FAILURE() << std::hexfloat << "cos " << x << ": quick " << *quick << ", long road " << CosineSlow(x);
        }
    }
    EXPECT_EQ(differing, 0);
}
