// The Voss blocks of long orders with 256-bit AVX registers, four lanes to a
// register, each lane's terms still one multiply and then one add, oldest
// first (AVX has no fused multiply-add; FMA is never enabled). Only these
// functions are compiled for AVX; a call takes them when the processor and
// the operating system support AVX (AvxUsable, the compiler run-time's
// reading of the processor's features, asked at every call).
#ifndef VOSSFILTERS_FILTERS_VOSS_AVX_HPP
#define VOSSFILTERS_FILTERS_VOSS_AVX_HPP

#include <cstddef>

#if !defined(VOSSFILTERS_NO_AVX) && (defined(__GNUC__) || defined(__clang__)) && \
    (defined(__x86_64__) || defined(__i386__))
#define VOSSFILTERS_AVX 1
#include <immintrin.h>
#define VOSSFILTERS_TARGET_AVX __attribute__((target("avx")))
#else
#define VOSSFILTERS_AVX 0
#endif

namespace vossfilters {
namespace voss_detail {

#if VOSSFILTERS_AVX

// Block widths: from kAvxLanes blocks of kAvxLanes lanes; from 2 *
// kAvxLongLanes blocks of kAvxLongLanes, each forming the next block's first
// terms. On x86-64: 16 lanes (four registers) from order 16, and from order
// 32 the same width forming the next block's terms: predict 30 at 2.6 to 2.8
// times the floor on win64 and Linux on a Zen 5 processor, against 2.7 to
// 3.1 with blocks of 20 and 2.8 to 3.0 with 24 (on Zen 3, blocks of 20 had
// been the fastest, 2.76 to 2.91 against 2.79 to 2.95). With the 8 vector registers
// of 32-bit x86: 8 lanes from order 8, as blocks of 16 spill there (predict
// 10 at 2.06 times the floor, 1.91 with blocks of 8), and 16 from order 32
// (predict 30 at 3.20 to 3.32; 3.37 to 3.40 with blocks of 24 that do not
// form the next block's terms, whose six registers would be kept on the
// stack there).
#if defined(__x86_64__)
inline constexpr std::ptrdiff_t kAvxLanes = 16;
#else
inline constexpr std::ptrdiff_t kAvxLanes = 8;
#endif
inline constexpr std::ptrdiff_t kAvxLongLanes = 16;

// True where the processor and the system run AVX code (avx_usable.cpp).
bool AvxUsable() noexcept;

// Lane r of v, r a constant once the loops are unrolled.
VOSSFILTERS_TARGET_AVX inline double LaneOf(__m256d v, std::ptrdiff_t r) noexcept {
    const __m128d half = r < 2 ? _mm256_castpd256_pd128(v) : _mm256_extractf128_pd(v, 1);
    return _mm_cvtsd_f64(r % 2 == 0 ? half : _mm_unpackhi_pd(half, half));
}

// The lanes r < n of four: all bits set, the others +0.0.
VOSSFILTERS_TARGET_AVX inline __m256d LowLanes(std::ptrdiff_t n) noexcept {
    return _mm256_castsi256_pd(_mm256_set_epi64x(n > 3 ? -1 : 0, n > 2 ? -1 : 0, n > 1 ? -1 : 0, n > 0 ? -1 : 0));
}

// Indices b .. b + L - 1, L a multiple of 4, order >= L, all past the
// band-pass warm-up; history[j + k] = voss[b + k - order + j] and voss[b + k]
// goes to history[order + k], as for AdvanceBlock. Register q holds lanes
// 4q .. 4q + 3 (lane k = 4q + r) and adds, side by side:
//   j < order - 4q - 3:           the terms all four lanes find in the window
//   j = order - 4q - 3 + t < order - k, t < 3:
//                                 the rest of the window, the products of the
//                                 lanes past the window masked to +0.0 (a sum
//                                 started at +0.0 is never -0.0, so adding
//                                 +0.0 leaves it as it is)
//   j = order - k + m:            voss[b + m], once it is known, for every
//                                 lane k >= m + 2 of the registers still open
// Lane k's newest term, voss[b + k - 1], is added alone to the lane taken out
// of its register before that register took the term: the index-to-index
// chain is one add and one subtract, as in the scalar kernel. Lanes
// already done take the later terms too, with weights of their own; nothing
// reads them again. rev[4 + x] = weights[order - 1 - x], 0 <= x < L, and
// rev[0 .. 4) = 0.
template <std::ptrdiff_t L, bool Pipelined, typename Sink>
VOSSFILTERS_TARGET_AVX inline void AdvanceBlockAvx(const Frame& f, const Sink& sink, double* history,
                                                   std::ptrdiff_t b, BandPassStep& step, const double* rev,
                                                   __m256d (&ahead)[static_cast<std::size_t>(L / 4)], std::ptrdiff_t& aheadTerms) noexcept {
    static_assert(L % 4 == 0, "four lanes a register");
    constexpr std::ptrdiff_t R = L / 4;
    const std::ptrdiff_t order = f.order;
    const double* const weights = f.weights;

    // Every register: the terms below order - L + 1, the first aheadTerms of
    // them already in `ahead`.
    const std::ptrdiff_t common = order - L + 1;
    __m256d quad[static_cast<std::size_t>(R)];
#pragma GCC unroll 16
    for (std::ptrdiff_t q = 0; q < R; ++q) quad[q] = ahead[q];
    for (std::ptrdiff_t j = aheadTerms; j < common; ++j) {
        const __m256d weight = _mm256_broadcast_sd(weights + j);
#pragma GCC unroll 16
        for (std::ptrdiff_t q = 0; q < R; ++q) {
            quad[q] = _mm256_add_pd(_mm256_mul_pd(weight, _mm256_loadu_pd(history + j + 4 * q)), quad[q]);
        }
    }
    // Registers 0 .. s - 1: four terms more for each step down.
#pragma GCC unroll 16
    for (std::ptrdiff_t s = R - 1; s >= 1; --s) {
        const std::ptrdiff_t first = order - 4 * s - 3;
#pragma GCC unroll 4
        for (std::ptrdiff_t j = first; j < first + 4; ++j) {
            const __m256d weight = _mm256_broadcast_sd(weights + j);
#pragma GCC unroll 16
            for (std::ptrdiff_t q = 0; q < s; ++q) {
                quad[q] = _mm256_add_pd(_mm256_mul_pd(weight, _mm256_loadu_pd(history + j + 4 * q)), quad[q]);
            }
        }
    }
    // The rest of the window, lanes r < 3 - t.
#pragma GCC unroll 3
    for (std::ptrdiff_t t = 0; t < 3; ++t) {
        const __m256d open = LowLanes(3 - t);
#pragma GCC unroll 16
        for (std::ptrdiff_t q = 0; q < R; ++q) {
            const std::ptrdiff_t j = order - 4 * q - 3 + t;
            const __m256d weight = _mm256_broadcast_sd(weights + j);
            const __m256d term = _mm256_and_pd(_mm256_mul_pd(weight, _mm256_loadu_pd(history + j + 4 * q)), open);
            quad[q] = _mm256_add_pd(term, quad[q]);
        }
    }

    // The next block's registers, its history at history + L: its term j
    // reads up to history[L + j + L - 1], known once index b + j + 2L - 1 -
    // order is, so after index b + k for j < order + k + 2 - 2L. Those are
    // spread over this block's indices, to run while each index waits for
    // the one before.
#pragma GCC unroll 16
    for (std::ptrdiff_t q = 0; q < R; ++q) ahead[q] = _mm256_setzero_pd();
    std::ptrdiff_t next = 0;

    double weightedSum = LaneOf(quad[0], 0);  // lane k, all but its newest term
#pragma GCC unroll 64
    for (std::ptrdiff_t k = 0; k < L; ++k) {
        const std::ptrdiff_t i = b + k;
        const double bandPass = step(f.input, i);
        const double voss = f.gain * bandPass - weightedSum;
        history[order + k] = voss;
        sink(i, bandPass, voss);
        if constexpr (Pipelined) {
            std::ptrdiff_t until = ((k + 1) * common + L - 1) / L;
            if (until > order + k + 2 - 2 * L) until = order + k + 2 - 2 * L;
            for (; next < until; ++next) {
                const __m256d weight = _mm256_broadcast_sd(weights + next);
#pragma GCC unroll 16
                for (std::ptrdiff_t q = 0; q < R; ++q) {
                    ahead[q] = _mm256_add_pd(_mm256_mul_pd(weight, _mm256_loadu_pd(history + L + next + 4 * q)),
                                             ahead[q]);
                }
            }
        }
        if (k + 1 == L) break;
        // Lane k + 1 before its register takes voss[b + k], its newest term,
        // whose weight is exactly 1 (AdvanceBlock).
        weightedSum = voss + LaneOf(quad[(k + 1) / 4], (k + 1) % 4);
        // voss[b + k] for lanes k + 2 and on: their weight is
        // weights[order - lane + k] = rev[4 + lane - k - 1].
        const __m256d value = _mm256_set1_pd(voss);
#pragma GCC unroll 16
        for (std::ptrdiff_t q = 0; q < R; ++q) {
            if (4 * q + 3 < k + 2) continue;
            const __m256d weight = _mm256_loadu_pd(rev + 4 + 4 * q - k - 1);
            quad[q] = _mm256_add_pd(_mm256_mul_pd(weight, value), quad[q]);
        }
    }
    aheadTerms = next;
}

// Blocks of L from run.i while they fit before count; Pipelined (for orders
// from 2L, where it pays for the registers it takes) forms the
// next block's first terms during each block's index-by-index part.
template <std::ptrdiff_t L, bool Pipelined, typename Sink>
VOSSFILTERS_TARGET_AVX VOSSFILTERS_NOINLINE void AdvanceBlocksAvx(const Frame& frame, const Sink& output,
                                                                  double* values, std::ptrdiff_t capacity,
                                                                  std::ptrdiff_t count, Run& run) noexcept {
    const Frame f = frame;
    const Sink sink = output;
    double rev[static_cast<std::size_t>(L + 4)];
    for (std::ptrdiff_t x = 0; x < 4; ++x) rev[x] = 0.0;
    for (std::ptrdiff_t x = 0; x < L; ++x) rev[4 + x] = f.weights[f.order - 1 - x];
    std::ptrdiff_t i = run.i, p = run.p;
    BandPassStep step = run.step;
    // The next block's first terms, formed during the block before (the
    // rewind copies the values they were formed from unchanged).
    __m256d ahead[static_cast<std::size_t>(L / 4)];
    for (std::ptrdiff_t q = 0; q < L / 4; ++q) ahead[q] = _mm256_setzero_pd();
    std::ptrdiff_t aheadTerms = 0;
    for (; i + L <= count; i += L, p += L) {
        MakeRoom(values, capacity, f.order, L, p);
        AdvanceBlockAvx<L, Pipelined>(f, sink, values + (p - f.order), i, step, rev, ahead, aheadTerms);
    }
    // voss[i - 1], from the window when a block ran.
    const double voss1 = i == run.i ? run.voss1 : values[p - 1];
    run = Run{i, p, step, voss1};
}

#endif  // VOSSFILTERS_AVX

}  // namespace voss_detail
}  // namespace vossfilters

#endif
