/*
 * Runs the whole-series template with a sink storing floats.
 */
#include "voss_series.hpp"

namespace vossfilters {

bool VossSeries(const float* input, std::ptrdiff_t count, std::int32_t predict, const BandPassCoefficients& c,
                float* output) noexcept {
    // A FloatOutput argument matches only the template, so this cannot recurse.
    return VossSeries(input, count, predict, c, FloatOutput{output});
}

}  // namespace vossfilters
