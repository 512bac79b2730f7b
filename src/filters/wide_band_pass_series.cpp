#include "series.hpp"

namespace vossfilters {

// bandPass[i] = 0 for i < 5, then the band-pass step; output[i] = (float)bandPass[i].
void WideBandPassSeries(const float* input, std::ptrdiff_t count, const BandPassCoefficients& c,
                        double* bandPass, float* output) noexcept {
    std::ptrdiff_t i = 0;
    for (; i < count && i < warmUpLength; ++i) {
        bandPass[i] = 0.0;
        output[i] = 0.0f;
    }
    BandPassStep step(c);
    for (; i < count; ++i) {
        const double value = step(input, i);
        bandPass[i] = value;
        output[i] = static_cast<float>(value);
    }
}

}  // namespace vossfilters
