// The library's own cosine: the same bits on every platform, whatever the C
// library's cos gives.
#ifndef VOSSFILTERS_FILTERS_COSINE_HPP
#define VOSSFILTERS_FILTERS_COSINE_HPP

namespace vossfilters {

// Arguments up to this magnitude are rounded correctly; every angle of the
// band-pass coefficients lies within it (|angle| <= 2 pi for any period).
inline constexpr double cosineCoveredLimit = 8.0;

// cos(x) rounded to the nearest double, for |x| <= cosineCoveredLimit. NaN
// for NaN, for +-infinity and for every other argument beyond the limit,
// which the library never asks for. Double arithmetic only (no fused
// multiply-add, no x87 extended precision, no tables that change).
double Cosine(double x) noexcept;

}  // namespace vossfilters

#endif
