// What the band-pass carries from one block of a series to the next: its step
// (coefficients and the last two values), the number of values seen, and the
// last two input values. A whole series is one block; a stream feeds many.
#ifndef VOSSFILTERS_FILTERS_BAND_PASS_STATE_HPP
#define VOSSFILTERS_FILTERS_BAND_PASS_STATE_HPP

#include <cstddef>
#include <cstdint>

#include "band_pass.hpp"

namespace vossfilters {

struct BandPassState {
    explicit BandPassState(const BandPassCoefficients& c) noexcept : step(c) {}

    BandPassStep step;
    std::uint64_t seen = 0;  // values fed before this block: its index 0 is series index seen
    // input[seen - 2] and input[seen - 1] as the input array held them when
    // their block was done (in place: the outputs that replaced them), 0 before
    // the series starts.
    float input2 = 0.0f, input1 = 0.0f;

    // Of the next n indices, how many are still held at zero when the first
    // step is at series index `first`.
    std::ptrdiff_t HeldAtZero(std::uint64_t first, std::ptrdiff_t n) const noexcept {
        if (seen >= first) return 0;
        const std::uint64_t left = first - seen;
        return left < static_cast<std::uint64_t>(n) ? static_cast<std::ptrdiff_t>(left) : n;
    }

    // After a block of n values: keeps its last two inputs, read back from the
    // array once every output is written, and counts the block.
    void Finish(const float* input, std::ptrdiff_t n) noexcept {
        if (n >= 2) {
            input2 = input[n - 2];
            input1 = input[n - 1];
        } else if (n == 1) {
            input2 = input1;
            input1 = input[0];
        }
        seen += static_cast<std::uint64_t>(n);
    }
};

// The first two indices of a block read input[-2] and input[-1], which the
// block before held. They run on a staged copy {input2, input1, input[0],
// input[1]}, block index k at staged index k + 2; input[0] and input[1] are
// copied before output[0] is written, which is where a step would read them.
struct StagedInput {
    StagedInput(const BandPassState& s, const float* input, std::ptrdiff_t n) noexcept
        : values{s.input2, s.input1, input[0], n > 1 ? input[1] : 0.0f} {}
    float values[4];
};

// A sink for a staged run: staged index k + 2 is block index k.
template <typename Sink>
struct StagedSink {
    const Sink& sink;
    void operator()(std::ptrdiff_t i, double bandPass, double value) const noexcept {
        sink(i - 2, bandPass, value);
    }
};

// Indices i .. n - 1, each a step: emit(i, bandPass[i]) in increasing order.
// V is the step's lane type, In its input (BasicBandPassStep).
template <typename V, typename In, typename Emit>
inline void StepRange(BasicBandPassStep<V>& step, const In& input, std::ptrdiff_t i, std::ptrdiff_t n,
                      const Emit& emit) noexcept {
    for (; i < n; ++i) emit(i, step(input, i));
}

// Block indices from `i` (every earlier one already sunk) to n, each a step:
// emit(i, bandPass[i]) in increasing order. The state's step advances; the
// caller finishes the block.
template <typename Emit>
inline void StepBlock(BandPassState& s, const float* input, std::ptrdiff_t i, std::ptrdiff_t n,
                      const Emit& emit) noexcept {
    BandPassStep step = s.step;  // a local, so the chain stays in registers
    if (i < 2 && i < n) {
        const StagedInput staged(s, input, n);
        const std::ptrdiff_t stagedEnd = n < 2 ? n : 2;
        StepRange(step, static_cast<const float*>(staged.values), i + 2, stagedEnd + 2,
                  [&emit](std::ptrdiff_t k, double bandPass) { emit(k - 2, bandPass); });
        i = stagedEnd;
    }
    StepRange(step, input, i, n, emit);
    s.step = step;
}

}  // namespace vossfilters

#endif
