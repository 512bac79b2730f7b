#include "series.hpp"

// SSE2 is the baseline of x86-64 and of the 32-bit build (-msse2).
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define VOSSFILTERS_SSE2 1
#include <emmintrin.h>
#else
#define VOSSFILTERS_SSE2 0
#endif

namespace vossfilters {
namespace {

struct VossFrame {
    const float* input;
    std::ptrdiff_t order;
    std::ptrdiff_t bandPassStart;  // order + 5: the first index the band-pass steps at
    double gain;
    const double* weights;         // weights[j] = (j + 1) / order
    double* bandPass;
    double* voss;
    float* output;
};

// Index i alone; voss1 = voss[i - 1] comes from a local, the older terms
// from the series.
inline void AdvanceOne(const VossFrame& f, std::ptrdiff_t i, BandPassStep& step, double& voss1) noexcept {
    const double* const history = f.voss + (i - f.order);  // history[j]: term j
    double weightedSum = 0.0;
    if (f.order > 0) {
        for (std::ptrdiff_t j = 0; j < f.order - 1; ++j) weightedSum = f.weights[j] * history[j] + weightedSum;
        weightedSum = f.weights[f.order - 1] * voss1 + weightedSum;
    }
    const double bandPass = i < f.bandPassStart ? 0.0 : step(f.input, i);
    const double voss = f.gain * bandPass - weightedSum;
    f.bandPass[i] = bandPass;
    f.voss[i] = voss;
    f.output[i] = static_cast<float>(voss);
    voss1 = voss;
}

// weightedSum[k] = sum_{j < shared} weights[j] * history[j + k], from +0.0,
// term by term in j order, for every lane k < L.
template <std::ptrdiff_t L>
inline void SharedTerms(const double* weights, const double* history, std::ptrdiff_t shared,
                        double (&weightedSum)[L]) noexcept {
#if VOSSFILTERS_SSE2
    if constexpr (L % 2 == 0) {
        // Two lanes per register, one multiply and one add per lane and term.
        __m128d pair[L / 2];
        for (std::ptrdiff_t p = 0; p < L / 2; ++p) pair[p] = _mm_setzero_pd();
        for (std::ptrdiff_t j = 0; j < shared; ++j) {
            const __m128d weight = _mm_set1_pd(weights[j]);
            for (std::ptrdiff_t p = 0; p < L / 2; ++p) {
                pair[p] = _mm_add_pd(_mm_mul_pd(weight, _mm_loadu_pd(history + j + 2 * p)), pair[p]);
            }
        }
        for (std::ptrdiff_t p = 0; p < L / 2; ++p) _mm_storeu_pd(weightedSum + 2 * p, pair[p]);
        return;
    }
#endif
    for (std::ptrdiff_t k = 0; k < L; ++k) weightedSum[k] = 0.0;
    for (std::ptrdiff_t j = 0; j < shared; ++j) {
        const double weight = weights[j];
        for (std::ptrdiff_t k = 0; k < L; ++k) weightedSum[k] = weight * history[j + k] + weightedSum[k];
    }
}

// Indices b .. b + L - 1, for order >= L and b >= order + 5 (past the
// band-pass warm-up). Lane k holds the weighted sum of index b + k and adds
// its terms oldest first, as that index alone would:
//   j < order - L:           terms every lane has in the series, side by side
//   order - L <= j < order - k: the lane's other earlier terms, the last of
//                            them voss[b - 1] (voss1, from a local)
//   order - k <= j:          voss[b] .. voss[b + k - 1], from this block
// and, index by index, the band-pass step, voss and output. The newest term
// of each lane is the only one the previous index holds up.
template <std::ptrdiff_t L>
inline void AdvanceBlock(const VossFrame& f, std::ptrdiff_t b, BandPassStep& step, double& voss1) noexcept {
    const std::ptrdiff_t shared = f.order - L;
    const double* const history = f.voss + (b - f.order);  // history[j + k]: term j of lane k

    double weightedSum[L];
    SharedTerms<L>(f.weights, history, shared, weightedSum);

    // The last L weights and terms, t = j - (order - L).
    const double* const lastWeights = f.weights + shared;
    const double* const lastHistory = history + shared;  // lastHistory[t + k] = voss[b + k - L + t]
#pragma GCC unroll 8
    for (std::ptrdiff_t k = 0; k < L; ++k) {
#pragma GCC unroll 8
        for (std::ptrdiff_t t = 0; t < L - k - 1; ++t) {
            weightedSum[k] = lastWeights[t] * lastHistory[t + k] + weightedSum[k];
        }
        weightedSum[k] = lastWeights[L - k - 1] * voss1 + weightedSum[k];
    }

    double fresh[L];  // voss[b + k]
#pragma GCC unroll 8
    for (std::ptrdiff_t k = 0; k < L; ++k) {
#pragma GCC unroll 8
        for (std::ptrdiff_t t = L - k; t < L; ++t) {
            weightedSum[k] = lastWeights[t] * fresh[t + k - L] + weightedSum[k];
        }
        const std::ptrdiff_t i = b + k;
        const double bandPass = step(f.input, i);
        const double voss = f.gain * bandPass - weightedSum[k];
        f.bandPass[i] = bandPass;
        f.voss[i] = voss;
        f.output[i] = static_cast<float>(voss);
        fresh[k] = voss;
    }
    voss1 = fresh[L - 1];
}

template <std::ptrdiff_t L>
inline std::ptrdiff_t AdvanceBlocks(const VossFrame& f, std::ptrdiff_t i, std::ptrdiff_t count,
                                    BandPassStep& step, double& voss1) noexcept {
    for (; i + L <= count; i += L) AdvanceBlock<L>(f, i, step, voss1);
    return i;
}

}  // namespace

// voss[i] = gain * bandPass[i] - sum_{j=0}^{order-1} ((j + 1) / order) * voss[i - order + j]
// with gain = (order + 3) / 2, the sum starting at 0 and formed oldest term
// first. voss is held at zero below index order and bandPass below order + 5.
void VossSeries(const float* input, std::ptrdiff_t count, std::ptrdiff_t order,
                const BandPassCoefficients& c, double* bandPass, double* voss, double* weights,
                float* output) noexcept {
    for (std::ptrdiff_t j = 0; j < order; ++j) {
        weights[j] = (static_cast<double>(j) + 1.0) / static_cast<double>(order);
    }
    const VossFrame frame{input,   order,    order + warmUpLength, (static_cast<double>(order) + 3.0) / 2.0,
                          weights, bandPass, voss,                 output};
    std::ptrdiff_t i = 0;
    for (; i < count && i < order; ++i) {
        bandPass[i] = 0.0;
        voss[i] = 0.0;
        output[i] = 0.0f;
    }
    BandPassStep step(c);
    double voss1 = 0.0;  // voss[i - 1]
    // The band-pass warm-up one index at a time, so the blocks need no test.
    for (; i < count && i < frame.bandPassStart; ++i) AdvanceOne(frame, i, step, voss1);
    // Long sums want many lanes to hide the latency of each lane's adds; short
    // ones fewer, as the per-block terms grow with the square of the lanes.
    if (order >= 16) {
        i = AdvanceBlocks<8>(frame, i, count, step, voss1);
    } else if (order >= 4) {
        i = AdvanceBlocks<4>(frame, i, count, step, voss1);
    } else if (order >= 3) {
        i = AdvanceBlocks<3>(frame, i, count, step, voss1);
    }
    for (; i < count; ++i) AdvanceOne(frame, i, step, voss1);
}

}  // namespace vossfilters
