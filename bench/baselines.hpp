// The input both timing programs run on, and the floor the library's entry
// points are measured against, with the
// band-pass entry point's signature. The other baseline, the literal reading
// (each working series a heap block of its own, every value read back from
// its series, every Voss weight divided out where it is used), is the tests'
// reference kernel, tests/support/reference_filters.hpp.
//
// FloorBandPass: the band-pass recursion alone, its two previous values held
// in locals, no working memory, each value rounded straight into output. No
// exact band-pass can run faster: every step waits for the one before through
// a multiply, an add and a subtract.
#ifndef VOSSFILTERS_BENCH_BASELINES_HPP
#define VOSSFILTERS_BENCH_BASELINES_HPP

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace baseline {

void FloorBandPass(const float* input, std::int32_t period, std::int32_t count, float* output);

// A seeded random walk like a price chart: start 100, unit normal steps. A
// count of n is the first n samples of the same walk.
inline std::vector<float> RandomWalk(std::int64_t count) {
    std::mt19937 engine(20);
    std::normal_distribution<float> step(0.0f, 1.0f);
    std::vector<float> series(static_cast<std::size_t>(count));
    float value = 100.0f;
    for (float& x : series) x = value += step(engine);
    return series;
}

}  // namespace baseline

#endif
