#include "series.hpp"

namespace vossfilters {

// bandPass[i] = 0 for i < 5, BandPassStep otherwise; output[i] = (float)bandPass[i].
void WideBandPassSeries(const float* input, std::ptrdiff_t count, const BandPassCoefficients& c,
                        double* bandPass, float* output) noexcept {
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        bandPass[i] = i < warmUpLength ? 0.0 : BandPassStep(input, bandPass, i, c);
        output[i] = static_cast<float>(bandPass[i]);
    }
}

}  // namespace vossfilters
