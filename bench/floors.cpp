// The floors the timing programs measure the library against, and the Voss
// sums' terms alone: how near the floor a kernel of each instruction set can
// come (baselines.hpp says what each is). Built with the library's flags and
// without predictive commoning, which would carry loaded window values from
// one term to the next and spill the sums: the loops run as written.
#include <cmath>
#include <cstddef>
#include <vector>

#include "baselines.hpp"

#if (defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define BASELINE_SSE2 1
#else
#define BASELINE_SSE2 0
#endif
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define BASELINE_AVX 1
#else
#define BASELINE_AVX 0
#endif

namespace baseline {

// bandPass = ((1 - alpha) * 0.5) * (input[i] - input[i - 2])
//          + ((1 + alpha) * centreCos) * bandPass1
//          - alpha * bandPass2
// with bandPass1, bandPass2 the values at i - 1 and i - 2, kept in locals.
BandPassCoefficients Coefficients(std::int32_t period) {
    const double degToRad = 0.017453292519444445;
    const double samples = static_cast<double>(period);
    const double centreCos = std::cos((degToRad * 360.0) / samples);
    const double edgeCos = std::cos(((degToRad * 0.25) * 360.0) / samples);
    const double alpha = (1.0 / edgeCos) - std::sqrt((1.0 / (edgeCos * edgeCos)) - 1.0);
    return {(1.0 - alpha) * 0.5, (1.0 + alpha) * centreCos, alpha};
}

void FloorBandPass(const float* input, std::int32_t period, std::int32_t count, float* output) {
    const BandPassCoefficients c = Coefficients(period);
    const double inputGain = c.inputGain, feedback1 = c.feedback1, alpha = c.alpha;

    double bandPass1 = 0.0, bandPass2 = 0.0;
    std::ptrdiff_t i = 0;
    for (; i < count && i < 5; ++i) output[i] = 0.0f;
    for (; i < count; ++i) {
        const double difference = static_cast<double>(input[i]) - static_cast<double>(input[i - 2]);
        const double bandPass = (inputGain * difference + feedback1 * bandPass1) - alpha * bandPass2;
        output[i] = static_cast<float>(bandPass);
        bandPass2 = bandPass1;
        bandPass1 = bandPass;
    }
}

namespace {

std::vector<double> Weights(std::ptrdiff_t order) {
    std::vector<double> weights(static_cast<std::size_t>(order));
    for (std::ptrdiff_t j = 0; j < order; ++j) {
        weights[static_cast<std::size_t>(j)] = (static_cast<double>(j) + 1.0) / static_cast<double>(order);
    }
    return weights;
}

}  // namespace

// Index by index: the band-pass recursion as in the floor and beside it the
// weighted sum of the values, as one index alone forms it.
bool TermsBesideBandPass(const float* input, const double* values, std::int32_t period, std::int32_t predict,
                         std::int32_t count, float* output) {
    const std::ptrdiff_t order = 3 * static_cast<std::ptrdiff_t>(predict);
    if (order < 1 || order + 5 >= count) return false;
    const std::vector<double> weights = Weights(order);
    const BandPassCoefficients c = Coefficients(period);
    const double gain = (static_cast<double>(order) + 3.0) / 2.0;
    double bandPass1 = 0.0, bandPass2 = 0.0;
    for (std::ptrdiff_t i = order + 5; i < count; ++i) {
        const double* const window = values + (i - order);
        double weightedSum = 0.0;
        for (std::ptrdiff_t j = 0; j + 1 < order; ++j) {
            weightedSum = weights[static_cast<std::size_t>(j)] * window[j] + weightedSum;
        }
        weightedSum = window[order - 1] + weightedSum;
        const double difference = static_cast<double>(input[i]) - static_cast<double>(input[i - 2]);
        const double bandPass = (c.inputGain * difference + c.feedback1 * bandPass1) - c.alpha * bandPass2;
        output[i] = static_cast<float>(gain * bandPass - weightedSum);
        bandPass2 = bandPass1;
        bandPass1 = bandPass;
    }
    return true;
}

// Blocks of 12 indices, six registers of two lanes: as many add chains as
// two add units of latency 3 keep busy.
bool TermsSse2(const double* values, std::int32_t predict, std::int32_t count, float* output) {
#if BASELINE_SSE2
    const std::ptrdiff_t order = 3 * static_cast<std::ptrdiff_t>(predict);
    const std::vector<double> weights = Weights(order);
    constexpr std::ptrdiff_t R = 6;
    for (std::ptrdiff_t b = order; b + 2 * R <= count; b += 2 * R) {
        __m128d sum[R];
        for (std::ptrdiff_t q = 0; q < R; ++q) sum[q] = _mm_setzero_pd();
        const double* const window = values + (b - order);
        for (std::ptrdiff_t j = 0; j < order; ++j) {
            const __m128d weight = _mm_set1_pd(weights[static_cast<std::size_t>(j)]);
            for (std::ptrdiff_t q = 0; q < R; ++q) {
                sum[q] = _mm_add_pd(_mm_mul_pd(weight, _mm_loadu_pd(window + j + 2 * q)), sum[q]);
            }
        }
        for (std::ptrdiff_t q = 0; q < R; ++q) {
            output[b + 2 * q] = static_cast<float>(_mm_cvtsd_f64(sum[q]));
            output[b + 2 * q + 1] = static_cast<float>(_mm_cvtsd_f64(_mm_unpackhi_pd(sum[q], sum[q])));
        }
    }
    return true;
#else
    (void)values, (void)predict, (void)count, (void)output;
    return false;
#endif
}

#if BASELINE_AVX
namespace {

// Blocks of 24 indices, six registers of four lanes.
__attribute__((target("avx"))) void TermsAvxBlocks(const double* values, std::ptrdiff_t order, const double* weights,
                                                   std::ptrdiff_t count, float* output) {
    constexpr std::ptrdiff_t R = 6;
    for (std::ptrdiff_t b = order; b + 4 * R <= count; b += 4 * R) {
        __m256d sum[R];
        for (std::ptrdiff_t q = 0; q < R; ++q) sum[q] = _mm256_setzero_pd();
        const double* const window = values + (b - order);
        for (std::ptrdiff_t j = 0; j < order; ++j) {
            const __m256d weight = _mm256_broadcast_sd(weights + j);
            for (std::ptrdiff_t q = 0; q < R; ++q) {
                sum[q] = _mm256_add_pd(_mm256_mul_pd(weight, _mm256_loadu_pd(window + j + 4 * q)), sum[q]);
            }
        }
        for (std::ptrdiff_t q = 0; q < R; ++q) {
            alignas(32) double lanes[4];
            _mm256_store_pd(lanes, sum[q]);
            for (std::ptrdiff_t r = 0; r < 4; ++r) output[b + 4 * q + r] = static_cast<float>(lanes[r]);
        }
    }
}

}  // namespace
#endif

bool TermsAvx(const double* values, std::int32_t predict, std::int32_t count, float* output) {
#if BASELINE_AVX
    if (!__builtin_cpu_supports("avx")) return false;
    const std::ptrdiff_t order = 3 * static_cast<std::ptrdiff_t>(predict);
    const std::vector<double> weights = Weights(order);
    TermsAvxBlocks(values, order, weights.data(), count, output);
    return true;
#else
    (void)values, (void)predict, (void)count, (void)output;
    return false;
#endif
}

}  // namespace baseline
