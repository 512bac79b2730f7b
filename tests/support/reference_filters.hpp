// A straightforward reading of the two filters, kept with the tests as the
// oracle for the library's kernels and with the benchmarks as the literal
// baseline: each working series a heap block of its own, every working value
// read back from its series, every weight divided out where it is used. Slow
// on purpose; only the order of the arithmetic matters here.
#ifndef VOSSFILTERS_TESTS_REFERENCE_FILTERS_HPP
#define VOSSFILTERS_TESTS_REFERENCE_FILTERS_HPP

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "cosine.hpp"

namespace reference {

// The coefficients' cosine is the library's own correctly rounded Cosine,
// tested on its own against values from mpmath.
inline double Cos(double angle) { return vossfilters::Cosine(angle); }

struct Coefficients {
    double centreCos, edgeCos, alpha;
};

inline Coefficients Compute(std::int32_t period) {
    const double degToRad = 0.017453292519444445;
    const double p = static_cast<double>(period);
    Coefficients c;
    c.centreCos = Cos((degToRad * 360.0) / p);
    c.edgeCos = Cos(((degToRad * 0.25) * 360.0) / p);
    c.alpha = (1.0 / c.edgeCos) - std::sqrt((1.0 / (c.edgeCos * c.edgeCos)) - 1.0);
    return c;
}

inline double Step(const float* input, const double* bandPass, std::int64_t i,
                   const Coefficients& c) {
    double first = ((1.0 - c.alpha) * 0.5) * (static_cast<double>(input[i]) - static_cast<double>(input[i - 2]));
    double second = ((1.0 + c.alpha) * c.centreCos) * bandPass[i - 1];
    double sum = first + second;
    return sum - (c.alpha * bandPass[i - 2]);
}

// The band-pass's 64-bit series (warm-up 5), for a separate output array.
inline std::vector<double> BandPassSeries(const float* input, std::int32_t period, std::int32_t count) {
    const Coefficients c = Compute(period);
    std::vector<double> bandPass(static_cast<std::size_t>(count > 0 ? count : 0));
    for (std::int64_t i = 0; i < count; ++i) bandPass[i] = i < 5 ? 0.0 : Step(input, bandPass.data(), i, c);
    return bandPass;
}

// A working series: count doubles from the heap, each written before it is read.
inline std::unique_ptr<double[]> Series(std::int32_t count) {
    return std::unique_ptr<double[]>(new double[static_cast<std::size_t>(count)]);
}

// input and output may be the same array, as for the library. When given,
// bandPassOut and valueOut receive the double series (count doubles each):
// the band-pass, and the value rounded into output.
inline void WideBandPass(const float* input, std::int32_t period, std::int32_t count, float* output,
                         double* bandPassOut = nullptr, double* valueOut = nullptr) {
    if (count <= 0) return;
    const Coefficients c = Compute(period);
    const auto bandPass = Series(count);
    for (std::int64_t i = 0; i < count; ++i) {
        bandPass[i] = i < 5 ? 0.0 : Step(input, bandPass.get(), i, c);
        output[i] = static_cast<float>(bandPass[i]);
        if (bandPassOut) bandPassOut[i] = bandPass[i];
        if (valueOut) valueOut[i] = bandPass[i];
    }
}

// predict <= -1 gives +0.0 everywhere (the library's documented choice).
inline void Voss(const float* input, std::int32_t period, std::int32_t predict, std::int32_t count,
                 float* output, double* bandPassOut = nullptr, double* valueOut = nullptr) {
    if (count <= 0) return;
    if (predict < 0) {
        for (std::int64_t i = 0; i < count; ++i) {
            output[i] = 0.0f;
            if (bandPassOut) bandPassOut[i] = 0.0;
            if (valueOut) valueOut[i] = 0.0;
        }
        return;
    }
    const std::int64_t order = 3 * static_cast<std::int64_t>(predict);
    const double gain = (static_cast<double>(order) + 3) / 2;
    const Coefficients c = Compute(period);
    const auto bandPass = Series(count), voss = Series(count);
    for (std::int64_t i = 0; i < count; ++i) {
        if (i < order) {
            bandPass[i] = 0.0;
            voss[i] = 0.0;
        } else {
            bandPass[i] = i < order + 5 ? 0.0 : Step(input, bandPass.get(), i, c);
            double weightedSum = 0.0;
            for (std::int64_t j = 0; j < order; ++j) {
                weightedSum = ((static_cast<double>(j) + 1) / static_cast<double>(order)) * voss[i - (order - j)] + weightedSum;
            }
            voss[i] = gain * bandPass[i] - weightedSum;
        }
        output[i] = static_cast<float>(voss[i]);
        if (bandPassOut) bandPassOut[i] = bandPass[i];
        if (valueOut) valueOut[i] = voss[i];
    }
}

}  // namespace reference

#endif
