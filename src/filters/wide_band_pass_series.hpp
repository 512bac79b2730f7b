// The wide band-pass filter over a block of a series, and over a whole one.
#ifndef VOSSFILTERS_FILTERS_WIDE_BAND_PASS_SERIES_HPP
#define VOSSFILTERS_FILTERS_WIDE_BAND_PASS_SERIES_HPP

#include <cstddef>

#include "band_pass.hpp"
#include "band_pass_state.hpp"
#include "output_sink.hpp"

namespace vossfilters {

// bandPass[i] = 0 for series index i < 5, then the band-pass step;
// sink(k, bandPass[i], bandPass[i]) for block index k = 0 .. n - 1 (series
// index i = seen + k). The two previous values live in the step, so the
// filter needs no working memory. input may be the array the sink writes:
// step k reads input[k] and input[k - 2], then calls the sink.
template <typename Sink>
void AdvanceWideBandPass(BandPassState& s, const float* input, std::ptrdiff_t n, const Sink& sink) noexcept {
    const std::ptrdiff_t held = s.HeldAtZero(warmUpLength, n);
    for (std::ptrdiff_t k = 0; k < held; ++k) sink(k, 0.0, 0.0);
    StepBlock(s, input, held, n, [&sink](std::ptrdiff_t k, double bandPass) { sink(k, bandPass, bandPass); });
    s.Finish(input, n);
}

// A whole series of count >= 1 values: one block.
template <typename Sink>
void WideBandPassSeries(const float* input, std::ptrdiff_t count, const BandPassCoefficients& c,
                        const Sink& sink) noexcept {
    BandPassState s(c);
    AdvanceWideBandPass(s, input, count, sink);
}

// The entry point's instance: output[i] = (float)bandPass[i].
void WideBandPassSeries(const float* input, std::ptrdiff_t count, const BandPassCoefficients& c,
                        float* output) noexcept;

}  // namespace vossfilters

#endif
