// Double-double arithmetic: a value carried as the unevaluated sum hi + lo.
// Every step is plain IEEE double arithmetic whose rounding error is
// recovered exactly, so none of it depends on contraction into fused
// multiply-adds or on the precision of registers.
#ifndef VOSSFILTERS_FILTERS_DOUBLE_DOUBLE_HPP
#define VOSSFILTERS_FILTERS_DOUBLE_DOUBLE_HPP

#include <cstdint>
#include <cstring>

namespace vossfilters {

// |x| with the sign bit cleared in an SSE2 register. (The 32-bit MinGW fabs
// goes through the x87 unit, which the library keeps out of its arithmetic.)
inline double Magnitude(double x) noexcept {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits &= ~(std::uint64_t{1} << 63);
    std::memcpy(&x, &bits, sizeof bits);
    return x;
}

// hi + lo, with |lo| <= ulp(hi) / 2 where a step says it is normalised.
struct DoubleDouble {
    double hi, lo;
};

// s + e == a + b exactly, for any a and b.
inline DoubleDouble TwoSum(double a, double b) noexcept {
    const double s = a + b;
    const double bPart = s - a;
    const double e = (a - (s - bPart)) + (b - bPart);
    return {s, e};
}

// s + e == a + b exactly, for |a| >= |b| (or a == 0).
inline DoubleDouble FastTwoSum(double a, double b) noexcept {
    const double s = a + b;
    const double e = b - (s - a);
    return {s, e};
}

// a == hi + lo, each half with at most 26 significant bits, so that the
// products of halves are exact (Dekker's splitting; no fused multiply-add).
inline DoubleDouble Split(double a) noexcept {
    const double t = 134217729.0 * a;  // 2^27 + 1
    const double hi = t - (t - a);
    return {hi, a - hi};
}

// p + e == a * b exactly (no overflow or underflow for the magnitudes here).
inline DoubleDouble TwoProduct(double a, double b) noexcept {
    const double p = a * b;
    const DoubleDouble as = Split(a), bs = Split(b);
    const double e = (((as.hi * bs.hi - p) + as.hi * bs.lo) + as.lo * bs.hi) + as.lo * bs.lo;
    return {p, e};
}

}  // namespace vossfilters

#endif
