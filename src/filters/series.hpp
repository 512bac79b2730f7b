// The two filter series over one call's working memory.
#ifndef VOSSFILTERS_FILTERS_SERIES_HPP
#define VOSSFILTERS_FILTERS_SERIES_HPP

#include <cstddef>

#include "band_pass.hpp"

namespace vossfilters {

// Fills bandPass[0 .. count) and output[0 .. count). input and output may be
// one array: step i reads input[i] and input[i - 2], then writes output[i].
void WideBandPassSeries(const float* input, std::ptrdiff_t count, const BandPassCoefficients& c,
                        double* bandPass, float* output) noexcept;

// The Voss predictor of order `order` >= 0 over the band-pass of `input`.
// bandPass, voss: count doubles each; weights: order doubles of scratch.
// Same in-place rule as above.
void VossSeries(const float* input, std::ptrdiff_t count, std::ptrdiff_t order,
                const BandPassCoefficients& c, double* bandPass, double* voss, double* weights,
                float* output) noexcept;

}  // namespace vossfilters

#endif
