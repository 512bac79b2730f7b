// The library's own cosine: the same bits on every platform, whatever the C
// library's cos gives.
#ifndef VOSSFILTERS_FILTERS_COSINE_HPP
#define VOSSFILTERS_FILTERS_COSINE_HPP

#include <optional>

namespace vossfilters {

// Arguments up to this magnitude are rounded correctly; every angle of the
// band-pass coefficients lies within it (|angle| <= 2 pi for any period).
inline constexpr double cosineCoveredLimit = 8.0;

// cos(x) rounded to the nearest double, for |x| <= cosineCoveredLimit. NaN
// for NaN, for +-infinity and for every other argument beyond the limit,
// which the library never asks for. Double arithmetic only (no fused
// multiply-add, no x87 extended precision, no tables that change).
double Cosine(double x) noexcept;

// Cosine(a) and Cosine(b), the two evaluations interleaved: the two
// coefficient cosines of one call.
struct CosinePair {
    double first, second;
};
CosinePair Cosines(double a, double b) noexcept;

// For the tests: the quick evaluation alone. The value when its rounding
// test proves it is cos(x) rounded to nearest, nothing when the test cannot
// decide (and beyond the covered range).
std::optional<double> CosineFast(double x) noexcept;

// The same values as Cosine by the long road: double-double Taylor series
// after reduction by multiples of pi/2. Cosine takes it where the quick
// evaluation cannot decide.
double CosineSlow(double x) noexcept;

}  // namespace vossfilters

#endif
