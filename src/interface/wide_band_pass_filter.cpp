#include "vossfilters.h"

#include "fp_environment.hpp"
#include "wide_band_pass_series.hpp"

extern "C" VOSSFILTERS_API void VOSSFILTERS_CALL WideBandPassFilter(const float* input,
                                                                    int32_t period, int32_t count,
                                                                    float* output) {
    using namespace vossfilters;
    if (count <= 0) return;
    // The computing below runs in the default floating-point environment,
    // out of line, and the caller's comes back when the call returns.
    const FloatingPointEnvironment environment;
    const BandPassCoefficients coefficients = ComputeBandPassCoefficients(period);
    WideBandPassSeries(input, count, coefficients, output);
}
