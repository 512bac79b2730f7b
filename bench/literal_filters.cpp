/*
 * Band-passes a float series, and in a second variant predicts from that result, keeping the full
 * history in heap arrays of doubles. Both entry points derive coefficients from the period once,
 * then walk the indices upwards, because each step reads back values stored earlier. Rounding to
 * float happens only on output, so the recursion runs on unrounded doubles.
 */
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "baselines.hpp"

namespace baseline {
namespace {

struct Coefficients {
    double centreCos, edgeCos, alpha;
};

Coefficients Compute(std::int32_t period) {
    const double degToRad = 0.017453292519444445;
    const double samples = static_cast<double>(period);
    Coefficients c;
    // The angles are in degrees until scaled: period 20 gives 18 for the centre and 4.5 for the
    // edge, hence alpha of about 0.924.
    c.centreCos = std::cos((degToRad * 360.0) / samples);
    c.edgeCos = std::cos(((degToRad * 0.25) * 360.0) / samples);
    c.alpha = (1.0 / c.edgeCos) - std::sqrt((1.0 / (c.edgeCos * c.edgeCos)) - 1.0);
    return c;
}

// ((1 - alpha) * 0.5) * (input[i] - input[i - 2]) + ((1 + alpha) * centreCos) * bandPass[i - 1]
// - alpha * bandPass[i - 2], with both previous values read back from the series.
double Step(const float* input, const double* bandPass, std::int64_t i, const Coefficients& c) {
    const double first = ((1.0 - c.alpha) * 0.5) * (static_cast<double>(input[i]) - static_cast<double>(input[i - 2]));
    const double second = ((1.0 + c.alpha) * c.centreCos) * bandPass[i - 1];
    return (first + second) - (c.alpha * bandPass[i - 2]);
}

double* Series(std::int32_t count) {
    return static_cast<double*>(std::malloc(static_cast<std::size_t>(count) * sizeof(double)));
}

}  // namespace

void LiteralWideBandPass(const float* input, std::int32_t period, std::int32_t count, float* output) {
    if (count <= 0) return;
    double* bandPass = Series(count);
    if (bandPass == nullptr) return;
    const Coefficients c = Compute(period);
    for (std::int64_t i = 0; i < count; ++i) {
        // The leading zeros seed the recursion and keep input[i - 2] and bandPass[i - 2] inside
        // the arrays.
        bandPass[i] = i < 5 ? 0.0 : Step(input, bandPass, i, c);
        output[i] = static_cast<float>(bandPass[i]);
    }
    std::free(bandPass);
}

void LiteralVoss(const float* input, std::int32_t period, std::int32_t predict, std::int32_t count,
                 float* output) {
    if (count <= 0 || predict < 0) return;
    double* bandPass = Series(count);
    double* voss = Series(count);
    // If either allocation fails, output is left untouched; free accepts the null pointer.
    if (bandPass != nullptr && voss != nullptr) {
        const std::int64_t order = 3 * static_cast<std::int64_t>(predict);
        // The weights below sum to (order + 1) / 2, so this gain makes a constant band-pass value
        // settle at itself: predict 3 gives order 9, gain 6, weights summing to 5.
        const double gain = (static_cast<double>(order) + 3.0) / 2.0;
        const Coefficients c = Compute(period);
        for (std::int64_t i = 0; i < count; ++i) {
            if (i < order) {
                bandPass[i] = 0.0;
                voss[i] = 0.0;
            } else {
                bandPass[i] = i < order + 5 ? 0.0 : Step(input, bandPass, i, c);
                double weightedSum = 0.0;
                for (std::int64_t j = 0; j < order; ++j) {
                    // Weights rise from 1 / order on the oldest value to 1 on voss[i - 1]; with
                    // order 0 the loop is skipped.
                    weightedSum = ((static_cast<double>(j) + 1.0) / static_cast<double>(order)) * voss[i - (order - j)]
                                + weightedSum;
                }
                voss[i] = gain * bandPass[i] - weightedSum;
            }
            output[i] = static_cast<float>(voss[i]);
        }
    }
    std::free(voss);
    std::free(bandPass);
}

}  // namespace baseline
