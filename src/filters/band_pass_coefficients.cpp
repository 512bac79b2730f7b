#include "band_pass.hpp"

#include <cmath>

#include "cosine.hpp"

namespace vossfilters {

// centreCos = cos((degToRad * 360) / period)
// edgeCos   = cos(((degToRad * bandwidth) * 360) / period)
// alpha     = (1 / edgeCos) - sqrt((1 / (edgeCos * edgeCos)) - 1)
// The period is widened to double first, so INT32_MIN needs no negation and
// a negative period gives the cosines of the positive one. Period 0 gives
// infinite angles and NaN everywhere. The cosine is the library's own,
// correctly rounded, so the bits do not depend on the C library.
BandPassCoefficients ComputeBandPassCoefficients(std::int32_t period) noexcept {
    const double samples = static_cast<double>(period);
    BandPassCoefficients c;
    const CosinePair cosines = Cosines((degToRad * 360.0) / samples, ((degToRad * bandwidth) * 360.0) / samples);
    c.centreCos = cosines.first;
    c.edgeCos = cosines.second;
    c.alpha = (1.0 / c.edgeCos) - std::sqrt((1.0 / (c.edgeCos * c.edgeCos)) - 1.0);
    return c;
}

}  // namespace vossfilters
