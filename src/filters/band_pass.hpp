// Band-pass coefficients and the recursion step shared by both filters.
#ifndef VOSSFILTERS_FILTERS_BAND_PASS_HPP
#define VOSSFILTERS_FILTERS_BAND_PASS_HPP

#include <cstddef>
#include <cstdint>

namespace vossfilters {

// Degrees to radians with pi taken as 3.1415926535 (not M_PI): every angle of
// the filters is built from this value.
inline constexpr double degToRad = 0.017453292519444445;
// Relative bandwidth: the bandwidth angle is this fraction of the centre angle.
inline constexpr double bandwidth = 0.25;
// Leading samples whose band-pass value is held at zero.
inline constexpr std::ptrdiff_t warmUpLength = 5;

struct BandPassCoefficients {
    double centreCos;  // cos of the centre angle, 360 / period degrees
    double edgeCos;    // cos of the bandwidth angle, bandwidth * 360 / period
    double alpha;      // pole term from edgeCos, in (0, 1] for period >= 2
};

BandPassCoefficients ComputeBandPassCoefficients(std::int32_t period) noexcept;

// bandPass[i] = ((1 - alpha) * 0.5) * (input[i] - input[i - 2])
//             + ((1 + alpha) * centreCos) * bandPass1
//             - alpha * bandPass2
// evaluated left to right, for i >= 2, where bandPass1 = bandPass[i - 1] and
// bandPass2 = bandPass[i - 2]. The chain keeps those two in locals, so the
// next step never waits for a value to come back from memory; both input
// values are read from memory at every step (input may be the output array).
class BandPassStep {
public:
    explicit BandPassStep(const BandPassCoefficients& c) noexcept
        : inputGain_((1.0 - c.alpha) * 0.5), feedback1_((1.0 + c.alpha) * c.centreCos), feedback2_(c.alpha) {}
    // The same step with a history carried over (a restored stream).
    BandPassStep(const BandPassCoefficients& c, double bandPass1, double bandPass2) noexcept : BandPassStep(c) {
        bandPass1_ = bandPass1;
        bandPass2_ = bandPass2;
    }

    double operator()(const float* input, std::ptrdiff_t i) noexcept {
        const double difference = static_cast<double>(input[i]) - static_cast<double>(input[i - 2]);
        const double bandPass = (inputGain_ * difference + feedback1_ * bandPass1_) - feedback2_ * bandPass2_;
        bandPass2_ = bandPass1_;
        bandPass1_ = bandPass;
        return bandPass;
    }

    double bandPass1() const noexcept { return bandPass1_; }
    double bandPass2() const noexcept { return bandPass2_; }

private:
    // Coefficients, fixed for the call.
    double inputGain_, feedback1_, feedback2_;
    // History: the last two values, zero before the first step.
    double bandPass1_ = 0.0, bandPass2_ = 0.0;
};

}  // namespace vossfilters

#endif
