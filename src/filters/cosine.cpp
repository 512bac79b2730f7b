// Cosine: a table-driven evaluation in double-double with a rounding test,
// and the long road (cosine_slow.cpp) for the few arguments the test cannot
// decide.
#include "cosine.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "double_double.hpp"

namespace vossfilters {
namespace {

// cosineOfStep[j] = cos(j h), h = pi / 128, and the parts of h.
#include "cosine_table.inc"

// Taylor coefficients, each the double nearest to it.
constexpr double cos4 = 1.0 / 24.0, cos6 = -1.0 / 720.0, cos8 = 1.0 / 40320.0;
constexpr double sin3 = -1.0 / 6.0, sin5 = 1.0 / 120.0, sin7 = -1.0 / 5040.0, sin9 = 1.0 / 362880.0;

// 1.5 * 2^52: doubles from 2^52 to 2^53 are the integers.
constexpr double roundingShift = 0x1.8p+52;

// The evaluation below is within 2^-65.1 |cos x| of cos x (see there); the
// test allows for 2^-63. Let e = 1 + 2^55 * 2^-63 + 2^-50. If
// hi + lo * e == hi, then |lo| * e is at most the half-ulp of hi on lo's side
// (times 1 + 2^-52 for the rounding of lo * e), and since every half-ulp of hi
// is at least 2^-54 |hi|, the true value lies within |lo| + 2^-63 |hi| of hi,
// short of the midpoint on either side: hi is cos x rounded to nearest. Where
// the test fails (about one argument in 256) the long road decides.
constexpr double roundingTestFactor = 0x1.0100000000004p+0;

// cos x for 0 <= a = |x| <= 8, as hi + lo with |lo| <= ulp(hi) / 2. With
// u = 2^-53 and h = pi / 128:
//
// a = k h + r, |r| <= R = (h / 2)(1 + 2^-40), k <= 326:
//   cos a = C cos r - S sin r,  C = cos(k h), S = sin(k h) = cos((k + 192) h)
//         = C + C (cos r - 1) - S (r + (sin r - r)),
// C and S double-doubles from the table, each within 2^-107 of its value.
//
// r = a - k step1 - k step2 - k step3, kept as rh + rl: k step1 and k step2
// are exact, a - k step1 is exact (both multiples of 2^-59, the difference
// below 2^-6), rh + r0.lo is its difference from k step2 exactly; then
// |rl| <= 2^-60 + 2^-85 and the error in r is below 2^-106 |r| + 2^-137.
//
// With p + pe = rh^2 exactly (p <= 1.51e-4):
//   cos r - 1 = -p / 2 + [r^4 / 24 - r^6 / 720 + r^8 / 8! - (pe / 2 + rh rl)]
//   sin r - r = rh p (-1/6 + p / 120 - p^2 / 5040 + p^3 / 9!) - (p / 2) rl
// The terms left out are below 2.2e-26 (r^10 / 10!, r^4 rl / 24) and 2.4e-29
// (r^11 / 11!). The bracket is below 1e-9 and its error below 2^-79; the sine
// part is below 3.1e-7 and its six roundings (that of -1/6 among them) give
// a relative error below 6u, 2^-72.1 at most.
//
// The three large terms, C.hi, -S.hi rh and C.hi (-p / 2), are summed
// exactly (the products by Dekker's method); the rest goes into one double,
// `rest`. Errors: the sine part's 2^-72.1; the product S.hi (sin r - r) and
// the last addition 2^-75 each; S.lo (sin r - r), left out, 2^-75.6; the
// bracket times C, 2^-79; all the rest, below 2^-80 together. In all below
// 2^-71.47. Where C != 0, a lies at least h - R from every zero of cos, so
// |cos a| >= sin(h / 2 - 2^-41 h) > 2^-6.35 and the error is below
// 2^-65.12 |cos a|.
//
// Where C = 0 (k = 64, 192, 320, next to the zeros of cos) S = +-1, every
// product with S is exact and the result is -S (rh + (rl + (sin r - r))).
// |sin r - r| <= |r| R^2 / 6 < 2^-15.28 |r|, so its error 6u |sin r - r| is
// below 2^-65.7 |r|, the addition's below 2^-68.3 |r|, and the reduction's
// below 2^-83 |r| (there |r| >= 6.1e-17): in all below 2^-65.47 |cos a|.
inline DoubleDouble Evaluate(double a) noexcept {
    // k = a / h rounded to an integer: adding 1.5 * 2^52 leaves k in the low
    // bits of the sum, and subtracting it again gives k exactly as a double.
    const double shifted = a * stepsPerRadian + roundingShift;
    const double multiple = shifted - roundingShift;
    std::uint64_t shiftedBits;
    std::memcpy(&shiftedBits, &shifted, sizeof shiftedBits);
    const std::size_t k = static_cast<std::size_t>(shiftedBits & 511u);

    // FastTwoSum is exact here even where |a - k step1| < k step2: both are
    // then multiples of 2^-93 below 2^-41, their difference is exact, and the
    // remainder it gives is 0.
    const DoubleDouble r0 = FastTwoSum(a - multiple * step1, -(multiple * step2));
    const double rh = r0.hi;
    const double rl = r0.lo - multiple * step3;

    const DoubleDouble c = cosineOfStep[k & 255u];
    const DoubleDouble s = cosineOfStep[(k + 192u) & 255u];

    const DoubleDouble square = TwoProduct(rh, rh);
    const double p = square.hi;
    const double cosineMain = -0.5 * p;
    const double cosineRest = (p * p) * (cos4 + p * (cos6 + p * cos8)) - (0.5 * square.lo + rh * rl);
    const double sinePoly = (sin3 + p * sin5) + (p * p) * (sin7 + p * sin9);
    const double sinePart = (rh * p) * sinePoly - (0.5 * p) * rl;

    const DoubleDouble sineTerm = TwoProduct(s.hi, rh);       // S.hi rh
    const DoubleDouble cosineTerm = TwoProduct(c.hi, cosineMain);  // C.hi (-p / 2)
    const DoubleDouble first = TwoSum(c.hi, -sineTerm.hi);
    const DoubleDouble second = TwoSum(first.hi, cosineTerm.hi);

    const double small = ((((first.lo + second.lo) - sineTerm.lo) + cosineTerm.lo) + c.lo) +
                         (((c.lo * cosineMain + c.hi * cosineRest) - s.hi * rl) - s.lo * rh);
    const double rest = small - s.hi * sinePart;
    return FastTwoSum(second.hi, rest);
}

// hi is hi + lo rounded to nearest, and the error bound cannot move it.
inline bool RoundingIsDecided(DoubleDouble y) noexcept { return y.hi + y.lo * roundingTestFactor == y.hi; }

}  // namespace

std::optional<double> CosineFast(double x) noexcept {
    const double magnitude = Magnitude(x);
    if (!(magnitude <= cosineCoveredLimit)) return std::nullopt;
    const DoubleDouble y = Evaluate(magnitude);
    if (RoundingIsDecided(y)) return y.hi;
    return std::nullopt;
}

double Cosine(double x) noexcept {
    const double magnitude = Magnitude(x);
    if (!(magnitude <= cosineCoveredLimit)) return std::numeric_limits<double>::quiet_NaN();
    const DoubleDouble y = Evaluate(magnitude);
    if (RoundingIsDecided(y)) return y.hi;
    return CosineSlow(x);
}

CosinePair Cosines(double a, double b) noexcept {
    const double magnitudeA = Magnitude(a), magnitudeB = Magnitude(b);
    if (!(magnitudeA <= cosineCoveredLimit) || !(magnitudeB <= cosineCoveredLimit)) return {Cosine(a), Cosine(b)};
    const DoubleDouble ya = Evaluate(magnitudeA), yb = Evaluate(magnitudeB);
    return {RoundingIsDecided(ya) ? ya.hi : CosineSlow(a), RoundingIsDecided(yb) ? yb.hi : CosineSlow(b)};
}

}  // namespace vossfilters
