/*
 * Runs a two-pole band-pass recursion over a float series in double precision, deriving its
 * coefficients from the period once per call, ahead of the loop.
 */
#include <cmath>
#include <cstddef>

#include "baselines.hpp"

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
    // The smaller root of x*x - 2x/edgeCos + 1 = 0; period 20 gives edgeCos about 0.9969 and alpha
    // about 0.924.
    const double alpha = (1.0 / edgeCos) - std::sqrt((1.0 / (edgeCos * edgeCos)) - 1.0);
    return {(1.0 - alpha) * 0.5, (1.0 + alpha) * centreCos, alpha};
}

void FloorBandPass(const float* input, std::int32_t period, std::int32_t count, float* output) {
    const BandPassCoefficients c = Coefficients(period);
    const double inputGain = c.inputGain, feedback1 = c.feedback1, alpha = c.alpha;

    double bandPass1 = 0.0, bandPass2 = 0.0;
    std::ptrdiff_t i = 0;
    // The recursion starts from zero state at index 5, so the earliest sample read is input[3]; a
    // count of five or less yields only zeros.
    for (; i < count && i < 5; ++i) output[i] = 0.0f;
    for (; i < count; ++i) {
        const double difference = static_cast<double>(input[i]) - static_cast<double>(input[i - 2]);
        const double bandPass = (inputGain * difference + feedback1 * bandPass1) - alpha * bandPass2;
        output[i] = static_cast<float>(bandPass);
        // Move the older value first, or both would hold the new one; the unrounded double carries
        // on, not the float output.
        bandPass2 = bandPass1;
        bandPass1 = bandPass;
    }
}

}  // namespace baseline
