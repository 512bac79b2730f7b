/*
 * Compiles the series template for a float-array sink.
 */
#include "wide_band_pass_series.hpp"

namespace vossfilters {

void WideBandPassSeries(const float* input, std::ptrdiff_t count, const BandPassCoefficients& c,
                        float* output) noexcept {
    // Passing output unwrapped would select this same overload and recurse.
    WideBandPassSeries(input, count, c, FloatOutput{output});
}

}  // namespace vossfilters
