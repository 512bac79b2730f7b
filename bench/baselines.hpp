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

// The floor's coefficients (with the C library's cosine: a timing baseline
// needs the same arithmetic, not the library's exact values).
struct BandPassCoefficients {
    double inputGain, feedback1, alpha;
};
BandPassCoefficients Coefficients(std::int32_t period);

// TermsBesideBandPass: the floor's band-pass recursion and, beside it at
// each index i from order + 5 on, the Voss weighted sum of order 3 * predict
// as one index alone forms it (oldest term first from +0.0, the newest with
// its weight of 1 added as it is), from `values` computed beforehand,
// output[i] = gain * bandPass - sum rounded. The chain from index to index is
// the band-pass's alone: the predictor's own chain is gone. What this costs
// beyond the floor is the price of the terms' instructions beside that chain.
// False when the order is 0 or the count too short.
bool TermsBesideBandPass(const float* input, const double* values, std::int32_t period, std::int32_t predict,
                         std::int32_t count, float* output);

// TermsSse2, TermsAvx: the weighted sums of the Voss predictor of order 3 *
// predict alone, their products and adds and nothing else: for every index b
// from the order on, sum_j ((j + 1) / order) * values[b - order + j] from
// +0.0, oldest term first, rounded into output[b]. The terms come from
// `values`, computed beforehand, so no index waits for the one before; the
// loops are the fastest found for these terms with the instruction set's
// own registers: blocks of 12 indices in six SSE2 registers of two lanes, or
// of 24 in six AVX registers of four (as many add chains as two add units
// of latency 3 keep busy). An exact Voss kernel does all of these products
// and adds and more, and has a band-pass chain besides, so these times tell
// how near to the floor a kernel of that instruction set can come. False
// where the build or the processor has no such registers.
bool TermsSse2(const double* values, std::int32_t predict, std::int32_t count, float* output);
bool TermsAvx(const double* values, std::int32_t predict, std::int32_t count, float* output);

// The lane floors (lane_floor.cpp): the floor's band-pass recursion
// (kBandPass), or the predict 1 step on it (kVoss1: the band-pass, the
// weighted sum of the last three predictor values and the predictor value),
// in width * vectors lanes at once, `vectors` (1 to kMaxVectors) vectors of
// `width` doubles (2: SSE2 or WebAssembly SIMD, 4: AVX, 8: AVX-512) side by
// side, one series a lane with its own coefficients (lane l's in c.name[l]),
// on inputs laid out index by index and lane by lane (x[i * lanes + lane]),
// each value rounded straight into out in the same layout, from index 2 on.
// Only the chains' values stay in registers from one index to the next; the
// coefficients are memory operands and both inputs of each difference are
// read again at each index, or, in the carried forms (kBandPassCarried,
// kVoss1Carried), each input is widened once and kept in a register for the
// index two on. The floor of many series at once, with nothing
// of the engine's gathering, scattering and window. False where the build or
// the processor has no such registers.
enum class LaneFloorKind { kBandPass, kVoss1, kBandPassCarried, kVoss1Carried };
inline constexpr int kMaxVectors = 8;

struct alignas(64) LaneCoefficients {
    static constexpr int kLanes = 64;  // 8 vectors of 8
    double gain[kLanes], feedback1[kLanes], alpha[kLanes];  // the band-pass's, per lane
    double weight0[kLanes], weight1[kLanes], vossGain[kLanes];  // predict 1: 1/3, 2/3 and 3
};
void FillLaneCoefficients(std::int32_t period, LaneCoefficients& c);
bool LaneFloorRuns(int width);
bool LaneFloor(LaneFloorKind kind, int width, int vectors, const float* x, std::int32_t count,
               const LaneCoefficients& c, float* out);

// A seeded random walk like a price chart: start 100, unit normal steps. A
// count of n is the first n samples of the same walk; other seeds give other
// walks (the symbols of a universe).
inline std::vector<float> RandomWalk(std::int64_t count, unsigned seed = 20) {
    std::mt19937 engine(seed);
    std::normal_distribution<float> step(0.0f, 1.0f);
    std::vector<float> series(static_cast<std::size_t>(count));
    float value = 100.0f;
    for (float& x : series) x = value += step(engine);
    return series;
}

}  // namespace baseline

#endif
