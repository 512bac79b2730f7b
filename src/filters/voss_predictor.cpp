#include "series.hpp"

namespace vossfilters {

// voss[i] = gain * bandPass[i] - sum_{j=0}^{order-1} ((j + 1) / order) * voss[i - order + j]
// with gain = (order + 3) / 2, the sum formed oldest term first. voss is held
// at zero below index order and bandPass below order + 5.
void VossSeries(const float* input, std::ptrdiff_t count, std::ptrdiff_t order,
                const BandPassCoefficients& c, double* bandPass, double* voss, double* weights,
                float* output) noexcept {
    const double gain = (static_cast<double>(order) + 3.0) / 2.0;
    for (std::ptrdiff_t j = 0; j < order; ++j) {
        weights[j] = (static_cast<double>(j) + 1.0) / static_cast<double>(order);
    }
    const std::ptrdiff_t bandPassStart = order + warmUpLength;
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        if (i < order) {
            bandPass[i] = 0.0;
            voss[i] = 0.0;
        } else {
            bandPass[i] = i < bandPassStart ? 0.0 : BandPassStep(input, bandPass, i, c);
            const double* history = voss + (i - order);
            double weightedSum = 0.0;
            for (std::ptrdiff_t j = 0; j < order; ++j) {
                weightedSum = weights[j] * history[j] + weightedSum;
            }
            voss[i] = gain * bandPass[i] - weightedSum;
        }
        output[i] = static_cast<float>(voss[i]);
    }
}

}  // namespace vossfilters
