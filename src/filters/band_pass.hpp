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
//             + ((1 + alpha) * centreCos) * bandPass[i - 1]
//             - alpha * bandPass[i - 2]
// evaluated left to right, for i >= 2.
inline double BandPassStep(const float* input, const double* bandPass, std::ptrdiff_t i,
                           const BandPassCoefficients& c) noexcept {
    const double difference = static_cast<double>(input[i]) - static_cast<double>(input[i - 2]);
    const double first = ((1.0 - c.alpha) * 0.5) * difference;
    const double second = ((1.0 + c.alpha) * c.centreCos) * bandPass[i - 1];
    return (first + second) - (c.alpha * bandPass[i - 2]);
}

}  // namespace vossfilters

#endif
