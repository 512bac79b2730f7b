/*
 * Turns period into band-pass coefficients and passes them, with the series and predict, to
 * VossSeries, which fills output.
 */
#include "vossfilters.h"

#include "voss_series.hpp"

extern "C" VOSSFILTERS_API void VOSSFILTERS_CALL Voss(const float* input, int32_t period,
                                                      int32_t predict, int32_t count,
                                                      float* output) {
    using namespace vossfilters;
    // A zero or negative count returns before either pointer is used.
    if (count <= 0) return;
    // A window that cannot be had leaves output untouched.
    const BandPassCoefficients coefficients = ComputeBandPassCoefficients(period);
    (void)VossSeries(input, count, predict, coefficients, output);
}
