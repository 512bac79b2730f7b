#include "vossfilters.h"

#include "wide_band_pass_series.hpp"

extern "C" VOSSFILTERS_API void VOSSFILTERS_CALL WideBandPassFilter(const float* input,
                                                                    int32_t period, int32_t count,
                                                                    float* output) {
    using namespace vossfilters;
    if (count <= 0) return;
    const BandPassCoefficients coefficients = ComputeBandPassCoefficients(period);
    WideBandPassSeries(input, count, coefficients, output);
}
