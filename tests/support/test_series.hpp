// Input series and comparisons shared by the tests.
#ifndef VOSSFILTERS_TESTS_TEST_SERIES_HPP
#define VOSSFILTERS_TESTS_TEST_SERIES_HPP

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace testing_series {

// A seeded random walk, like a price chart.
inline std::vector<float> RandomWalk(std::size_t count, std::uint32_t seed, float start = 100.0f) {
    std::mt19937 engine(seed);
    std::normal_distribution<float> step(0.0f, 1.0f);
    std::vector<float> series(count);
    float value = start;
    for (float& x : series) {
        value += step(engine);
        x = value;
    }
    return series;
}

inline std::vector<float> Sine(std::size_t count, double period, double amplitude = 1.0, double phase = 0.0) {
    std::vector<float> series(count);
    const double twoPi = 6.283185307179586;
    for (std::size_t i = 0; i < count; ++i) {
        series[i] = static_cast<float>(amplitude * std::sin(twoPi * static_cast<double>(i) / period + phase));
    }
    return series;
}

inline std::uint32_t Bits(float x) {
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

inline std::uint64_t Bits(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// Bit-for-bit equality of two series (NaN payloads and signed zeros included).
inline bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

// Index of the first element whose bits differ, or -1.
inline long FirstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (Bits(a[i]) != Bits(b[i])) return static_cast<long>(i);
    }
    return a.size() == b.size() ? -1 : static_cast<long>(std::min(a.size(), b.size()));
}

}  // namespace testing_series

#endif
