// The wide band-pass filter over a whole series.
#ifndef VOSSFILTERS_FILTERS_WIDE_BAND_PASS_SERIES_HPP
#define VOSSFILTERS_FILTERS_WIDE_BAND_PASS_SERIES_HPP

#include <cstddef>

#include "band_pass.hpp"
#include "output_sink.hpp"

namespace vossfilters {

// bandPass[i] = 0 for i < 5, then the band-pass step; sink(i, bandPass[i],
// bandPass[i]) for i = 0 .. count - 1. The two previous values live in the
// step, so the filter needs no working memory. input may be the array the
// sink writes: step i reads input[i] and input[i - 2], then calls the sink.
template <typename Sink>
void WideBandPassSeries(const float* input, std::ptrdiff_t count, const BandPassCoefficients& c,
                        const Sink& sink) noexcept {
    std::ptrdiff_t i = 0;
    for (; i < count && i < warmUpLength; ++i) sink(i, 0.0, 0.0);
    BandPassStep step(c);
    for (; i < count; ++i) {
        const double bandPass = step(input, i);
        sink(i, bandPass, bandPass);
    }
}

// The entry point's instance: output[i] = (float)bandPass[i].
void WideBandPassSeries(const float* input, std::ptrdiff_t count, const BandPassCoefficients& c,
                        float* output) noexcept;

}  // namespace vossfilters

#endif
