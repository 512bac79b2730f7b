// The long road to a correctly rounded cos: reduction by multiples of pi / 2
// and Taylor series in double-double. Cosine takes it only where its quicker
// evaluation cannot decide the rounding.
#include <cmath>
#include <limits>

#include "cosine.hpp"
#include "double_double.hpp"

namespace vossfilters {
namespace {

DoubleDouble Add(DoubleDouble a, double b) noexcept {
    DoubleDouble s = TwoSum(a.hi, b);
    s.lo = s.lo + a.lo;
    return TwoSum(s.hi, s.lo);
}

DoubleDouble Multiply(DoubleDouble a, DoubleDouble b) noexcept {
    DoubleDouble p = TwoProduct(a.hi, b.hi);
    p.lo = p.lo + ((a.hi * b.lo) + (a.lo * b.hi));
    return FastTwoSum(p.hi, p.lo);
}

DoubleDouble Add(DoubleDouble a, DoubleDouble b) noexcept {
    DoubleDouble s = TwoSum(a.hi, b.hi);
    const DoubleDouble t = TwoSum(a.lo, b.lo);
    s.lo = s.lo + t.hi;
    s = FastTwoSum(s.hi, s.lo);
    s.lo = s.lo + t.lo;
    return FastTwoSum(s.hi, s.lo);
}

// pi / 2 in four parts of at most 48 significant bits each (the binary
// expansion of pi / 2 cut after every 48 bits; what is left is below 3e-60).
// k * part is exact for every integer k below 32.
constexpr double halfPi1 = 0x1.921fb54442d00p+0;
constexpr double halfPi2 = 0x1.8469898cc5160p-48;
constexpr double halfPi3 = 0x1.01b839a252040p-96;
constexpr double halfPi4 = 0x1.3822299f31d00p-145;
constexpr double twoOverPi = 0x1.45f306dc9c883p-1;

// Taylor coefficients in double-double: hi the nearest double to the
// coefficient, lo the nearest double to what hi leaves. For |r| <= pi/4 + 1e-16
// (z = r * r <= 0.617) the first term left out, z^15 / 30! or z^15 / 31!, is
// below 3e-36.
constexpr int lastTerm = 14;
constexpr DoubleDouble cosineTerms[lastTerm + 1] = {
    {0x1.0000000000000p+0, 0x0.0p+0},                 // +1/0!
    {-0x1.0000000000000p-1, 0x0.0p+0},                // -1/2!
    {0x1.5555555555555p-5, 0x1.5555555555555p-59},    // +1/4!
    {-0x1.6c16c16c16c17p-10, 0x1.f49f49f49f49fp-65},  // -1/6!
    {0x1.a01a01a01a01ap-16, 0x1.a01a01a01a01ap-76},   // +1/8!
    {-0x1.27e4fb7789f5cp-22, -0x1.cbbc05b4fa99ap-76}, // -1/10!
    {0x1.1eed8eff8d898p-29, -0x1.2aec959e14c06p-83},  // +1/12!
    {-0x1.93974a8c07c9dp-37, -0x1.05d6f8a2efd1fp-92}, // -1/14!
    {0x1.ae7f3e733b81fp-45, 0x1.1d8656b0ee8cbp-101},  // +1/16!
    {-0x1.6827863b97d97p-53, -0x1.eec01221a8b0bp-107},// -1/18!
    {0x1.e542ba4020225p-62, 0x1.ea72b4afe3c2fp-120},  // +1/20!
    {-0x1.0ce396db7f853p-70, 0x1.aebcdbd20331cp-124}, // -1/22!
    {0x1.f2cf01972f578p-80, -0x1.9ada5fcc1ab14p-135}, // +1/24!
    {-0x1.88e85fc6a4e5ap-89, 0x1.71c37ebd16540p-143}, // -1/26!
    {0x1.0a18a2635085dp-98, 0x1.b9e2e28e1aa54p-153}, // +1/28!
};
constexpr DoubleDouble sineTerms[lastTerm + 1] = {
    {0x1.0000000000000p+0, 0x0.0p+0},                 // +1/1!
    {-0x1.5555555555555p-3, -0x1.5555555555555p-57},  // -1/3!
    {0x1.1111111111111p-7, 0x1.1111111111111p-63},    // +1/5!
    {-0x1.a01a01a01a01ap-13, -0x1.a01a01a01a01ap-73}, // -1/7!
    {0x1.71de3a556c734p-19, -0x1.c154f8ddc6c00p-73},  // +1/9!
    {-0x1.ae64567f544e4p-26, 0x1.c062e06d1f209p-80},  // -1/11!
    {0x1.6124613a86d09p-33, 0x1.f28e0cc748ebep-87},   // +1/13!
    {-0x1.ae7f3e733b81fp-41, -0x1.1d8656b0ee8cbp-97}, // -1/15!
    {0x1.952c77030ad4ap-49, 0x1.ac981465ddc6cp-103},  // +1/17!
    {-0x1.2f49b46814157p-57, -0x1.2650f61dbdcb4p-112},// -1/19!
    {0x1.71b8ef6dcf572p-66, -0x1.d043ae40c4647p-120}, // +1/21!
    {-0x1.761b41316381ap-75, 0x1.3423c7d91404fp-130}, // -1/23!
    {0x1.3f3ccdd165fa9p-84, -0x1.58ddadf344487p-139}, // +1/25!
    {-0x1.d1ab1c2dccea3p-94, -0x1.054d0c78aea14p-149},// -1/27!
    {0x1.259f98b4358adp-103, 0x1.eaf8c39dd9bc5p-157}, // +1/29!
};

// Terms from this one on are summed in plain double: what they add to the
// series, term * z^n, stays below 3e-18, so their rounding errors stay
// below 1e-33 of the result.
constexpr int firstDoubleTerm = 9;

// sum over n of terms[n] * z^n, by Horner's rule from the last term.
DoubleDouble Series(const DoubleDouble (&terms)[lastTerm + 1], DoubleDouble z) noexcept {
    double tail = terms[lastTerm].hi;
    for (int n = lastTerm - 1; n >= firstDoubleTerm; --n) tail = tail * z.hi + terms[n].hi;
    DoubleDouble s = {tail, 0.0};
    for (int n = firstDoubleTerm - 1; n >= 0; --n) s = Add(Multiply(s, z), terms[n]);
    return s;
}

}  // namespace

// cos x = cos(|x|). With |x| = k pi/2 + r, |r| <= pi/4 (nearly):
//   k mod 4:   0       1        2        3
//   cos x:   cos r  -sin r   -cos r    sin r
// r is found as |x| - k halfPi1 - k halfPi2 - k halfPi3 - k halfPi4: the first
// difference is exact (the two lie within a factor of two), the rest is kept
// as a double-double, so r has about 100 good bits even where cos x is tiny
// (|x| next to pi/2, 3 pi/2, 5 pi/2, where the remainder is at least 6e-17). The
// series are then summed in double-double and rounded once, to the nearest
// double.
double CosineSlow(double x) noexcept {
    const double magnitude = Magnitude(x);
    if (!(magnitude <= cosineCoveredLimit)) return std::numeric_limits<double>::quiet_NaN();

    const int k = static_cast<int>(magnitude * twoOverPi + 0.5);
    DoubleDouble r = {magnitude, 0.0};
    if (k > 0) {
        const double multiple = static_cast<double>(k);
        r = TwoSum(magnitude - multiple * halfPi1, -(multiple * halfPi2));
        r = Add(r, -(multiple * halfPi3));
        r = Add(r, -(multiple * halfPi4));
    }
    const DoubleDouble z = Multiply(r, r);
    DoubleDouble result = (k & 1) == 0 ? Series(cosineTerms, z) : Multiply(r, Series(sineTerms, z));
    if (((k + 1) & 2) != 0) result = {-result.hi, -result.lo};
    return result.hi + result.lo;
}

}  // namespace vossfilters
