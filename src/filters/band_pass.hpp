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

// The difference the step at index i takes, input[i] - input[i - 2], on the
// widened values. A kernel of many series in vector lanes gives its own
// input type an overload of its own (lanes.hpp).
inline double InputDifference(const float* input, std::ptrdiff_t i) noexcept {
    return static_cast<double>(input[i]) - static_cast<double>(input[i - 2]);
}

// bandPass[i] = ((1 - alpha) * 0.5) * (input[i] - input[i - 2])
//             + ((1 + alpha) * centreCos) * bandPass1
//             - alpha * bandPass2
// evaluated left to right, for i >= 2, where bandPass1 = bandPass[i - 1] and
// bandPass2 = bandPass[i - 2]. The chain keeps those two in locals, so the
// next step never waits for a value to come back from memory; both input
// values are read from memory at every step (input may be the output array).
//
// V is the lane type: double for one series, or a vector of doubles, one
// series per lane, each lane with coefficients of its own (lanes.hpp); every
// lane then does exactly the operations of the double step, in its order.
template <typename V>
class BasicBandPassStep {
public:
    explicit BasicBandPassStep(const BandPassCoefficients& c) noexcept
        : inputGain_((1.0 - c.alpha) * 0.5), feedback1_((1.0 + c.alpha) * c.centreCos), feedback2_(c.alpha) {}
    // The same step with a history carried over (a restored stream).
    BasicBandPassStep(const BandPassCoefficients& c, V bandPass1, V bandPass2) noexcept : BasicBandPassStep(c) {
        bandPass1_ = bandPass1;
        bandPass2_ = bandPass2;
    }
    // Coefficients and history given lane by lane (each lane's coefficients
    // those of a double step).
    BasicBandPassStep(V inputGain, V feedback1, V feedback2, V bandPass1, V bandPass2) noexcept
        : inputGain_(inputGain), feedback1_(feedback1), feedback2_(feedback2), bandPass1_(bandPass1),
          bandPass2_(bandPass2) {}

    template <typename In>
    V operator()(const In& input, std::ptrdiff_t i) noexcept {
        const V difference = InputDifference(input, i);
        const V bandPass = (inputGain_ * difference + feedback1_ * bandPass1_) - feedback2_ * bandPass2_;
        bandPass2_ = bandPass1_;
        bandPass1_ = bandPass;
        return bandPass;
    }

    V bandPass1() const noexcept { return bandPass1_; }
    V bandPass2() const noexcept { return bandPass2_; }
    V inputGain() const noexcept { return inputGain_; }
    V feedback1() const noexcept { return feedback1_; }
    V feedback2() const noexcept { return feedback2_; }

private:
    // Coefficients, fixed for the call.
    V inputGain_, feedback1_, feedback2_;
    // History: the last two values, zero before the first step.
    V bandPass1_ = V(0.0), bandPass2_ = V(0.0);
};

// The step of one series.
using BandPassStep = BasicBandPassStep<double>;

}  // namespace vossfilters

#endif
