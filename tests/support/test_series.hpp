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

inline double DoubleFromBits(std::uint64_t bits) {
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// The C cast (float)x, done when the program runs (a compiler folding a
// constant may treat a signalling NaN otherwise).
inline float CastToFloat(double x) {
    volatile double in = x;
    volatile float out = static_cast<float>(in);
    return out;
}

// Doubles the cast to float rounds in every way it can: NaNs quiet and
// signalling of both signs, with payloads in the bits a float keeps and in
// those it drops; infinities; both sides of the overflow threshold 2^128 -
// 2^103; the largest float and the doubles beside it; ties to even between
// two floats; the float subnormals' edges (2^-150 rounds to zero, 1.5 *
// 2^-149 to 2^-148); double subnormals; signed zeros.
inline std::vector<double> SpecialDoubles() {
    const double two128 = std::ldexp(1.0, 128), threshold = two128 - std::ldexp(1.0, 103);
    const double largest = 3.4028234663852886e38;  // FLT_MAX
    return {DoubleFromBits(0x7FF8000000000000u), DoubleFromBits(0xFFF8000000000000u),
            DoubleFromBits(0x7FF8000000000001u), DoubleFromBits(0x7FFC0000DEADBEEFu),
            DoubleFromBits(0xFFFABCDE12345678u), DoubleFromBits(0x7FF0000000000001u),  // signalling, payload dropped
            DoubleFromBits(0x7FF4000000000000u), DoubleFromBits(0xFFF7FFFFFFFFFFFFu),  // signalling, kept
            DoubleFromBits(0x7FF0000020000000u), DoubleFromBits(0x7FF123456789ABCDu),
            HUGE_VAL, -HUGE_VAL, 1e300, -1e300, two128, threshold, -threshold,
            std::nextafter(threshold, 0.0), -std::nextafter(threshold, 0.0), largest,
            std::nextafter(largest, HUGE_VAL), std::nextafter(largest, 0.0),
            1.0 + std::ldexp(1.0, -24), 1.0 + 3 * std::ldexp(1.0, -24), -(1.0 + std::ldexp(1.0, -24)),
            1.0 + std::ldexp(1.0, -24) + std::ldexp(1.0, -52), 100.0 + std::ldexp(1.0, -18),
            std::ldexp(1.0, -150), -std::ldexp(1.0, -150), std::nextafter(std::ldexp(1.0, -150), 1.0),
            1.5 * std::ldexp(1.0, -149), std::ldexp(1.0, -149), std::ldexp(1.0, -126),
            std::nextafter(std::ldexp(1.0, -126), 0.0), 4.9e-324, -4.9e-324, 2.2250738585072014e-308, 0.0, -0.0};
}

// A random walk of doubles that are not floats (low bits set, so every
// value is rounded), with `specials` values of SpecialDoubles at random
// indices.
inline std::vector<double> DoubleWalk(std::size_t count, std::uint32_t seed, std::size_t specials) {
    std::mt19937 engine(seed);
    std::normal_distribution<double> step(0.0, 1.0);
    std::uniform_real_distribution<double> nudge(-1.0, 1.0);
    std::vector<double> series(count);
    double value = 100.0;
    for (double& x : series) {
        value += step(engine);
        x = value * (1.0 + nudge(engine) * 1e-8);
    }
    const std::vector<double> pool = SpecialDoubles();
    for (std::size_t k = 0; k < specials && count > 0; ++k) series[engine() % count] = pool[engine() % pool.size()];
    return series;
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

// Index of the first element whose values differ, or -1, for outputs that
// two paths or two processors compute: equal bits, or NaN on both sides in
// the first `outputs` elements. Which NaN an operation gives is not fixed
// (where two infinities meet x86 makes 0xffc00000 and 64-bit Arm
// 0x7fc00000; of two NaN operands, whose payload passes on is the compiler's
// choice of operand order). Elements from `outputs` on, and anything the
// library only reads or must leave alone, compare bit for bit.
inline long FirstValueDifference(const std::vector<float>& a, const std::vector<float>& b,
                                 std::size_t outputs = static_cast<std::size_t>(-1)) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (i < outputs && a[i] != a[i] && b[i] != b[i]) continue;
        if (Bits(a[i]) != Bits(b[i])) return static_cast<long>(i);
    }
    return a.size() == b.size() ? -1 : static_cast<long>(std::min(a.size(), b.size()));
}

}  // namespace testing_series

#endif
