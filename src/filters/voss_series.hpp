// The Voss predictor over a whole series.
#ifndef VOSSFILTERS_FILTERS_VOSS_SERIES_HPP
#define VOSSFILTERS_FILTERS_VOSS_SERIES_HPP

#include <cstddef>
#include <cstdint>

#include "band_pass.hpp"
#include "band_pass_state.hpp"
#include "output_sink.hpp"
#include "voss_window.hpp"

// SSE2 is the baseline of x86-64 and of the 32-bit build (-msse2).
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define VOSSFILTERS_SSE2 1
#include <emmintrin.h>
#else
#define VOSSFILTERS_SSE2 0
#endif

// Keeps a function out of its caller, so that its registers are its own.
#if defined(__GNUC__)
#define VOSSFILTERS_NOINLINE __attribute__((noinline))
#elif defined(_MSC_VER)
#define VOSSFILTERS_NOINLINE __declspec(noinline)
#else
#define VOSSFILTERS_NOINLINE
#endif

namespace vossfilters {
namespace voss_detail {

// One double per lane of a block.
template <std::ptrdiff_t L>
using Lanes = double[static_cast<std::size_t>(L)];

// The orders of predict 1 to 3. With SSE2, order 3 runs in pairs
// (AdvancePairsOrder3). Orders 6 and 9 run in blocks of four on x86-64. On
// 32-bit x86, whose 8 vector registers do not hold a block's lanes and both
// chains, order 6 runs index by index and order 9 in pairs (AdvancePairs):
// there the blocks of four spilled (predict 2 and 3 at 1.67 to 1.73 times
// the floor), index by index ran at 1.25 to 1.30 and 1.48 to 1.55, pairs at
// 1.32 to 1.35 and 1.33 to 1.38; on x86-64, predict 3 in pairs ran at 1.34
// to 1.41, in blocks of four at 1.20 to 1.27. Without SSE2 (other
// processors), all three run index by index.
#if defined(__x86_64__) || defined(_M_X64)
inline constexpr std::ptrdiff_t kLanesOrder6And9 = 4;
#define VOSSFILTERS_PAIRS_9 0
#elif defined(__wasm__)
// WebAssembly: orders 6 and 9 in blocks of two lanes; one pair of lanes took
// 370 us per 100,000 bars at predict 2 and 3 in Node 20, two pairs 450 (the
// engine spills the second pair's sums).
inline constexpr std::ptrdiff_t kLanesOrder6And9 = 2;
#define VOSSFILTERS_PAIRS_9 0
#else
inline constexpr std::ptrdiff_t kLanesOrder6And9 = 1;
#define VOSSFILTERS_PAIRS_9 VOSSFILTERS_SSE2
#endif

// What every index of a call reads: In is the band-pass step's input (the
// float array of one series, or the lanes' input, lanes.hpp).
template <typename In>
struct BasicFrame {
    In input;
    std::ptrdiff_t order;
    double gain;
    const double* weights;  // weights[j] = (j + 1) / order
};
using Frame = BasicFrame<const float*>;

// One index i past the band-pass warm-up, order >= 1: history[j] =
// voss[i - order + j] for j < order, and voss[i] goes to history[order].
// The weighted sum starts at +0.0 and adds weight * value + sum term by term,
// oldest first; the newest term, voss[i - 1] (voss1, from a local), is added
// as it is, its weight order / order being exactly 1 (AdvanceBlock). Then the
// band-pass step, voss[i] = gain * bandPass - weightedSum, and the sink. V is
// the lane type: double for one series, or a vector of them, one series per
// lane (lanes.hpp), which share the order, the gain and the weights; each
// lane does the operations of the double kernel in its order.
template <typename V, typename In, typename Sink>
inline void AdvanceIndex(const BasicFrame<In>& f, const Sink& sink, V* history, std::ptrdiff_t i,
                         BasicBandPassStep<V>& step, V& voss1) noexcept {
    V weightedSum = V(0.0);
    for (std::ptrdiff_t j = 0; j < f.order - 1; ++j) weightedSum = f.weights[j] * history[j] + weightedSum;
    weightedSum = voss1 + weightedSum;
    const V bandPass = step(f.input, i);
    const V voss = f.gain * bandPass - weightedSum;
    history[f.order] = voss;
    sink(i, bandPass, voss);
    voss1 = voss;
}

// weightedSum[k] = sum_{j < shared} weights[j] * history[j + k], from +0.0,
// term by term in j order, for every lane k < L.
template <std::ptrdiff_t L>
inline void SharedTerms(const double* weights, const double* history, std::ptrdiff_t shared,
                        Lanes<L>& weightedSum) noexcept {
#if VOSSFILTERS_SSE2
    if constexpr (L % 2 == 0) {
        // Two lanes per register, one multiply and one add per lane and term.
        __m128d pair[static_cast<std::size_t>(L / 2)];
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

// Indices b .. b + L - 1, for order >= L, all past the band-pass warm-up.
// history[j + k] = voss[b + k - order + j]; voss[b + k] goes to
// history[order + k]. Lane k holds the weighted sum of index b + k and adds
// its terms oldest first, as that index alone would:
//   j < order - L:              terms every lane has in the window, side by side
//   order - L <= j < order - k: the lane's other earlier terms, the last of
//                               them voss[b - 1] (voss1, from a local)
//   order - k <= j:             voss[b] .. voss[b + k - 1], from this block
// and, index by index, the band-pass step, voss and the sink. The newest term
// of each lane is the only one the previous index holds up. Its weight,
// weights[order - 1] = order / order, is exactly 1, and 1 * v is v for every
// value the window holds (results of arithmetic, so never a signalling NaN):
// the newest value is added as it is.
template <std::ptrdiff_t L, typename Sink>
inline void AdvanceIndices(const Frame& f, const Sink& sink, double* history, std::ptrdiff_t b, BandPassStep& step,
                         double& voss1) noexcept {
    const std::ptrdiff_t shared = f.order - L;

    Lanes<L> weightedSum;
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
        weightedSum[k] = (k == 0 ? voss1 : lastWeights[L - k - 1] * voss1) + weightedSum[k];
    }

    Lanes<L> fresh;  // voss[b + k]
#pragma GCC unroll 8
    for (std::ptrdiff_t k = 0; k < L; ++k) {
#pragma GCC unroll 8
        for (std::ptrdiff_t t = L - k; t < L - 1; ++t) {
            weightedSum[k] = lastWeights[t] * fresh[t + k - L] + weightedSum[k];
        }
        if (k > 0) weightedSum[k] = fresh[k - 1] + weightedSum[k];
        const std::ptrdiff_t i = b + k;
        const double bandPass = step(f.input, i);
        const double voss = f.gain * bandPass - weightedSum[k];
        history[f.order + k] = voss;
        sink(i, bandPass, voss);
        fresh[k] = voss;
    }
    voss1 = fresh[L - 1];
}

// Indices b .. b + L - 1 as above; one index is AdvanceIndex, the kernel the
// lanes of many series run too.
template <std::ptrdiff_t L, typename Sink>
inline void AdvanceBlock(const Frame& f, const Sink& sink, double* history, std::ptrdiff_t b, BandPassStep& step,
                         double& voss1) noexcept {
    if constexpr (L == 1) {
        AdvanceIndex(f, sink, history, b, step, voss1);
    } else {
        AdvanceIndices<L>(f, sink, history, b, step, voss1);
    }
}

// The state a run of blocks carries from one to the next.
struct Run {
    std::ptrdiff_t i;  // the next index
    std::ptrdiff_t p;  // its slot in the window
    BandPassStep step;
    double voss1;      // voss[i - 1]
};

// Blocks of L from run.i while they fit before count. Each block width runs
// as a function of its own, its state in locals, so that the registers of
// each are allocated for it alone. Order, when not 0, is frame.order known
// at compile time: every loop over the terms then has a fixed length.
template <std::ptrdiff_t L, std::ptrdiff_t Order, typename Sink>
VOSSFILTERS_NOINLINE void AdvanceBlocks(const Frame& frame, const Sink& output, double* values,
                                        std::ptrdiff_t capacity, std::ptrdiff_t count, Run& run) noexcept {
    // Copies: the stores into the window could otherwise be the frame's gain.
    Frame f = frame;
    if constexpr (Order != 0) f.order = Order;
    const Sink sink = output;
    std::ptrdiff_t i = run.i, p = run.p;
    BandPassStep step = run.step;
    double voss1 = run.voss1;
    for (; i + L <= count; i += L, p += L) {
        MakeRoom(values, capacity, f.order, L, p);
        AdvanceBlock<L>(f, sink, values + (p - f.order), i, step, voss1);
    }
    run = Run{i, p, step, voss1};
}

#if VOSSFILTERS_SSE2
// The index-by-index part of a pair of indices i, i + 1 whose lanes hold
// every term but the newest (sums): lane 0 adds voss[i - 1] (voss1), lane 1
// voss[i], each as it is (weight 1), and each index steps the band-pass and
// calls the sink. older and newer become the pair's last two pairs of values,
// (voss[i - 1], voss[i]) and (voss[i], voss[i + 1]); voss1 becomes voss[i + 1].
template <typename Sink>
inline void FinishPair(const Sink& sink, const float* input, std::ptrdiff_t i, double gain, __m128d sums,
                       BandPassStep& step, double& voss1, __m128d& older, __m128d& newer) noexcept {
    const double bandPass0 = step(input, i);
    const double voss0 = gain * bandPass0 - (voss1 + _mm_cvtsd_f64(sums));
    sink(i, bandPass0, voss0);
    const double bandPassNext = step(input, i + 1);
    const double vossNext = gain * bandPassNext - (voss0 + _mm_cvtsd_f64(_mm_unpackhi_pd(sums, sums)));
    sink(i + 1, bandPassNext, vossNext);
    older = _mm_unpacklo_pd(_mm_set_sd(voss1), _mm_set_sd(voss0));
    newer = _mm_unpacklo_pd(_mm_set_sd(voss0), _mm_set_sd(vossNext));
    voss1 = vossNext;
}
// Order 3 in pairs of indices b, b + 1, from run.i while a pair fits before
// count. The last three values stay in locals, so nothing on the
// predictor's chain goes through memory, and the window is written once, at
// the end (its last three values, as a rewind leaves them). The two lanes'
// first terms share the registers:
//   (w0 * (voss[b - 3], voss[b - 2]) + 0) + w1 * (voss[b - 2], voss[b - 1])
// then lane 0 adds voss[b - 1] and lane 1 voss[b], each as it is (weight 1),
// in the order AdvanceBlock's lanes add them. Fewer instructions an index
// than the scalar terms: predict 1 at 1.13 to 1.17 times the floor against
// 1.14 to 1.22 in blocks of three on x86-64, 1.15 to 1.16 against 1.21 to
// 1.25 index by index on 32-bit x86 (Zen 5).
template <typename Sink>
VOSSFILTERS_NOINLINE void AdvancePairsOrder3(const Frame& frame, const Sink& output, double* values,
                                             std::ptrdiff_t /*capacity*/, std::ptrdiff_t count, Run& run) noexcept {
    const float* const input = frame.input;
    const double gain = frame.gain;
    const Sink sink = output;
    const __m128d weight0 = _mm_set1_pd(frame.weights[0]), weight1 = _mm_set1_pd(frame.weights[1]);
    const __m128d zero = _mm_setzero_pd();
    std::ptrdiff_t i = run.i;
    BandPassStep step = run.step;
    double voss1 = run.voss1;                                       // voss[i - 1]
    __m128d older = _mm_loadu_pd(values + (run.p - 3));              // (voss[i - 3], voss[i - 2])
    __m128d newer = _mm_unpacklo_pd(_mm_unpackhi_pd(older, older), _mm_set_sd(voss1));  // (voss[i - 2], voss[i - 1])
    for (; i + 2 <= count; i += 2) {
        const __m128d sums = _mm_add_pd(_mm_mul_pd(weight1, newer), _mm_add_pd(_mm_mul_pd(weight0, older), zero));
        FinishPair(sink, input, i, gain, sums, step, voss1, older, newer);
    }
    _mm_storeu_pd(values, older);
    values[2] = voss1;
    run = Run{i, 3, step, voss1};
}
// Orders from 6 in pairs of indices b, b + 1 while a pair fits before count:
// the two lanes' terms share SSE2 registers, (voss[b - order + j],
// voss[b - order + 1 + j]) for j < order - 1, the last two of those pairs
// from locals (the newest values, which a load would get only through a
// forwarded store), the rest from the window, which each pair writes with
// one 16-byte store. Then lane 0 adds voss[b - 1] and lane 1 voss[b].
template <std::ptrdiff_t Order, typename Sink>
VOSSFILTERS_NOINLINE void AdvancePairs(const Frame& frame, const Sink& output, double* values,
                                       std::ptrdiff_t capacity, std::ptrdiff_t count, Run& run) noexcept {
    const float* const input = frame.input;
    const double gain = frame.gain;
    const double* const weights = frame.weights;
    const Sink sink = output;
    std::ptrdiff_t i = run.i, p = run.p;
    BandPassStep step = run.step;
    double voss1 = run.voss1;
    __m128d older = _mm_loadu_pd(values + (p - 3));
    __m128d newer = _mm_unpacklo_pd(_mm_unpackhi_pd(older, older), _mm_set_sd(voss1));
    for (; i + 2 <= count; i += 2, p += 2) {
        MakeRoom(values, capacity, Order, 2, p);
        const double* const history = values + (p - Order);  // history[j] = voss[b - order + j]
        __m128d sums = _mm_setzero_pd();
#pragma GCC unroll 16
        for (std::ptrdiff_t j = 0; j < Order - 3; ++j) {
            sums = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(weights[j]), _mm_loadu_pd(history + j)), sums);
        }
        sums = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(weights[Order - 3]), older), sums);
        sums = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(weights[Order - 2]), newer), sums);
        FinishPair(sink, input, i, gain, sums, step, voss1, older, newer);
        _mm_storeu_pd(values + p, newer);
    }
    run = Run{i, p, step, voss1};
}

#endif

}  // namespace voss_detail
}  // namespace vossfilters

// The AVX blocks, built on the above.
#include "voss_avx.hpp"

namespace vossfilters {

// Which vector kernels a call uses for long orders: kBest asks the processor
// at each call; the others let the tests run one path on purpose (kAvx only
// where AvxUsable()).
enum class VossKernels { kBest, kSse2, kAvx };

namespace voss_detail {

// A few indices from run.i to count - 1 (a block's first two): one at a time
// with the order fixed at compile time where it has kernels of its own,
// otherwise two lanes at a time.
template <typename Sink>
inline void RunIndexByIndex(const Frame& frame, const Sink& sink, double* values, std::ptrdiff_t capacity,
                            std::ptrdiff_t count, Run& run) noexcept {
    if (frame.order == 3) {
        AdvanceBlocks<1, 3>(frame, sink, values, capacity, count, run);
    } else if (frame.order == 6) {
        AdvanceBlocks<1, 6>(frame, sink, values, capacity, count, run);
    } else if (frame.order == 9) {
        AdvanceBlocks<1, 9>(frame, sink, values, capacity, count, run);
    } else {
        // Two lanes side by side where there are two indices.
        AdvanceBlocks<2, 0>(frame, sink, values, capacity, count, run);
        AdvanceBlocks<1, 0>(frame, sink, values, capacity, count, run);
    }
}

// Indices run.i .. count - 1 of a block, all past the band-pass warm-up, in
// blocks of the width that suits the order, then the one-index tail. Long
// sums want many lanes to hide the latency of each lane's adds; short ones
// fewer, as the per-block terms grow with the square of the lanes. With AVX,
// orders from kAvxLanes run in blocks of that many lanes, whose new values
// reach the later lanes four at a time; from 2 * kAvxLongLanes in blocks of
// kAvxLongLanes, each also forming the next one's first terms (widths in
// voss_avx.hpp). The orders of predict 1, 2 and 3 have kernels of their own.
template <typename Sink>
inline void RunBlocks(const Frame& frame, const Sink& sink, double* values, std::ptrdiff_t capacity,
                      std::ptrdiff_t count, Run& run, VossKernels kernels) noexcept {
#if !VOSSFILTERS_AVX
    (void)kernels;  // the SSE2 blocks are the only ones
#endif
    const std::ptrdiff_t order = frame.order;
    if (order == 3) {
#if VOSSFILTERS_SSE2
        AdvancePairsOrder3(frame, sink, values, capacity, count, run);
#else
        AdvanceBlocks<1, 3>(frame, sink, values, capacity, count, run);
#endif
        AdvanceBlocks<1, 3>(frame, sink, values, capacity, count, run);
    } else if (order == 6) {
        AdvanceBlocks<kLanesOrder6And9, 6>(frame, sink, values, capacity, count, run);
        AdvanceBlocks<1, 6>(frame, sink, values, capacity, count, run);
    } else if (order == 9) {
#if VOSSFILTERS_PAIRS_9
        AdvancePairs<9>(frame, sink, values, capacity, count, run);
#else
        AdvanceBlocks<kLanesOrder6And9, 9>(frame, sink, values, capacity, count, run);
#endif
        AdvanceBlocks<1, 9>(frame, sink, values, capacity, count, run);
    } else {
#if VOSSFILTERS_AVX
        if (kernels == VossKernels::kBest && order >= kAvxLanes) {
            kernels = AvxUsable() ? VossKernels::kAvx : VossKernels::kSse2;
        }
        if (kernels == VossKernels::kAvx && order >= kAvxLanes) {
            if (order >= 2 * kAvxLongLanes) {
                AdvanceBlocksAvx<kAvxLongLanes, true>(frame, sink, values, capacity, count, run);
            } else {
                AdvanceBlocksAvx<kAvxLanes, false>(frame, sink, values, capacity, count, run);
            }
        } else
#endif
        // The SSE2 blocks, then the rest in narrower blocks (a stream's block
        // of 1,000 values would otherwise end in up to 19 single indices).
        if (order >= 16) AdvanceBlocks<8, 0>(frame, sink, values, capacity, count, run);
        AdvanceBlocks<4, 0>(frame, sink, values, capacity, count, run);
        AdvanceBlocks<1, 0>(frame, sink, values, capacity, count, run);
    }
}

}  // namespace voss_detail

// What the predictor carries from one block of a series to the next, beside
// its working memory (the weights and the window, which the owner keeps).
struct VossState {
    // order = 3 * predict >= 1 needs the memory of VossMemoryDoubles(order,
    // span); predict 0 (no terms) and predict <= -1 (zeros) need none.
    VossState(const BandPassCoefficients& c, std::int64_t order3, std::ptrdiff_t span) noexcept
        : order(order3), gain((static_cast<double>(order3) + 3.0) / 2.0), band(c),
          capacity(order3 > 0 ? static_cast<std::ptrdiff_t>(order3) + span : 0),
          p(order3 > 0 ? static_cast<std::ptrdiff_t>(order3) : 0) {}

    std::int64_t order;  // 3 * predict
    double gain;         // (order + 3) / 2
    BandPassState band;  // the band-pass, the values seen and the last two inputs
    // The window (order >= 1): slots p - order .. p - 1 hold voss[seen - order]
    // .. voss[seen - 1] (so voss[seen - 1] is values[p - 1]); capacity slots
    // in all.
    std::ptrdiff_t capacity;
    std::ptrdiff_t p;

    // The first series index whose band-pass value is stepped.
    std::uint64_t FirstStep() const noexcept { return static_cast<std::uint64_t>(order) + warmUpLength; }
};

// The doubles of a window for order >= 1 and `span` new values between two
// rewinds: the order weights, then order + span slots.
inline std::uint64_t VossMemoryDoubles(std::uint64_t order, std::uint64_t span) noexcept {
    return 2 * order + span;
}

// Fills the weights, weights[j] = (j + 1) / order, and the window's first
// order slots: voss[5 .. order + 5), all zero. order >= 1.
inline void InitVossMemory(std::ptrdiff_t order, double* weights, double* values) noexcept {
    for (std::ptrdiff_t j = 0; j < order; ++j) weights[j] = (static_cast<double>(j) + 1.0) / static_cast<double>(order);
    for (std::ptrdiff_t k = 0; k < order; ++k) values[k] = 0.0;
}

// One index past the warm-up, order >= 1 (Order, when not 0, is s.order
// known at compile time): the one-lane block on the staged input
// {input[-2], input[-1], input[0]}, and the state moved on by one value,
// input[0] read back once the sink has written (in place, the output).
template <std::ptrdiff_t Order, typename Sink>
inline void AdvanceOne(VossState& s, double* weights, double* values, const float* input, const Sink& sink) noexcept {
    using namespace voss_detail;
    const float staged[3] = {s.band.input2, s.band.input1, input[0]};
    Frame f{staged, Order != 0 ? Order : static_cast<std::ptrdiff_t>(s.order), s.gain, weights};
    MakeRoom(values, s.capacity, f.order, 1, s.p);
    double voss1 = values[s.p - 1];
    AdvanceBlock<1>(f, StagedSink<Sink>{sink}, values + (s.p - f.order), 2, s.band.step, voss1);
    ++s.p;
    s.band.input2 = s.band.input1;
    s.band.input1 = input[0];
    ++s.band.seen;
}

// voss[i] = gain * bandPass[i] - sum_{j=0}^{order-1} ((j + 1) / order) * voss[i - order + j]
// with order = 3 * predict, gain = (order + 3) / 2, the sum starting at 0 and
// formed oldest term first. voss is held at zero below series index order and
// bandPass below order + 5, so those indices give +0.0; predict <= -1 gives
// +0.0 everywhere and reads no input. For block index k = 0 .. n - 1 (series
// index seen + k): sink(k, bandPass, voss). Step k reads input[k] and
// input[k - 2], then calls the sink. weights and values: the memory of
// InitVossMemory (order >= 1), unused otherwise.
template <typename Sink>
void AdvanceVoss(VossState& s, double* weights, double* values, const float* input, std::ptrdiff_t n,
                 const Sink& sink, VossKernels kernels = VossKernels::kBest) noexcept {
    using namespace voss_detail;
    if (s.order < 0) {
        for (std::ptrdiff_t k = 0; k < n; ++k) sink(k, 0.0, 0.0);
        s.band.seen += static_cast<std::uint64_t>(n);
        return;
    }
    const std::ptrdiff_t held = s.band.HeldAtZero(s.FirstStep(), n);
    if (n == 1 && held == 0 && s.order > 0) {
        // One value past the warm-up, the most frequent update of a stream.
        switch (s.order) {
            case 3: AdvanceOne<3>(s, weights, values, input, sink); break;
            case 6: AdvanceOne<6>(s, weights, values, input, sink); break;
            case 9: AdvanceOne<9>(s, weights, values, input, sink); break;
            default: AdvanceOne<0>(s, weights, values, input, sink); break;
        }
        return;
    }
    for (std::ptrdiff_t k = 0; k < held; ++k) sink(k, 0.0, 0.0);
    if (s.order == 0) {
        // No terms: the weighted sum stays +0.0.
        const double gain = s.gain;
        StepBlock(s.band, input, held, n,
                  [&sink, gain](std::ptrdiff_t k, double bandPass) { sink(k, bandPass, gain * bandPass - 0.0); });
    } else if (held < n) {
        const auto order = static_cast<std::ptrdiff_t>(s.order);
        const Frame frame{input, order, s.gain, weights};
        Run run{held, s.p, s.band.step, values[s.p - 1]};
        if (held < 2) {
            // The block's first indices read the inputs the block before held.
            const StagedInput staged(s.band, input, n);
            Frame stagedFrame = frame;
            stagedFrame.input = staged.values;
            const std::ptrdiff_t stagedEnd = n < 2 ? n : 2;
            run.i += 2;
            RunIndexByIndex(stagedFrame, StagedSink<Sink>{sink}, values, s.capacity, stagedEnd + 2, run);
            run.i = stagedEnd;
        }
        if (run.i < n) RunBlocks(frame, sink, values, s.capacity, n, run, kernels);
        s.p = run.p;
        s.band.step = run.step;
    }
    s.band.Finish(input, n);
}

// A whole series of count >= 1 values, one block, with its window on the
// stack or the heap (VossWindow). Returns false, with the sink never called,
// when the window cannot be had. Calls with nothing but leading zeros take no
// memory and read no input.
template <typename Sink>
bool VossSeries(const float* input, std::ptrdiff_t count, std::int32_t predict, const BandPassCoefficients& c,
                const Sink& sink, VossKernels kernels = VossKernels::kBest) noexcept {
    // 64-bit, so 3 * predict cannot overflow for any int32 predict.
    const std::int64_t order64 = 3 * static_cast<std::int64_t>(predict);
    if (order64 < 0 || order64 + warmUpLength >= count) {
        for (std::ptrdiff_t i = 0; i < count; ++i) sink(i, 0.0, 0.0);
        return true;
    }
    if (order64 == 0) {
        VossState s(c, 0, 0);
        AdvanceVoss(s, nullptr, nullptr, input, count, sink, kernels);
        return true;
    }
    const auto order = static_cast<std::ptrdiff_t>(order64);  // below count
    double local[kLocalDoubles];
    const VossWindow window(order, count - (order + warmUpLength), local);
    if (!window) return false;
    VossState s(c, order, window.capacity() - order);
    InitVossMemory(order, window.weights(), window.values());
    AdvanceVoss(s, window.weights(), window.values(), input, count, sink, kernels);
    return true;
}

// The entry point's instance: output[i] = (float)voss[i].
bool VossSeries(const float* input, std::ptrdiff_t count, std::int32_t predict, const BandPassCoefficients& c,
                float* output) noexcept;

}  // namespace vossfilters

#endif
