// The two cosines of one call's band-pass coefficients (centre and edge
// angle), over 1024 periods spread from 2 to 2,000,000: as the library takes
// them (Cosines, the pair), as two calls of Cosine, through the long road
// alone, and through the C library's cos for comparison; then the whole
// coefficient computation. per_call is the time of one pair, one filter
// call's worth (in seconds in the JSON output).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "band_pass.hpp"
#include "cosine.hpp"

namespace {

struct Angles {
    double centre, edge;
};

// Periods from a fixed multiplicative sequence, so that neighbouring pairs
// take different table entries and branches.
std::vector<std::int32_t> Periods() {
    std::vector<std::int32_t> periods;
    std::uint32_t state = 1;
    for (int i = 0; i < 1024; ++i) {
        state = state * 1664525u + 1013904223u;
        periods.push_back(static_cast<std::int32_t>(2u + state % 1999999u));
    }
    return periods;
}

std::vector<Angles> CoefficientAngles() {
    std::vector<Angles> angles;
    for (const std::int32_t period : Periods()) {
        const double samples = static_cast<double>(period);
        angles.push_back({(vossfilters::degToRad * 360.0) / samples,
                          ((vossfilters::degToRad * vossfilters::bandwidth) * 360.0) / samples});
    }
    return angles;
}

// pair(centre, edge) returns the sum of the two cosines.
template <typename Pair>
void PairOfCosines(benchmark::State& state, Pair pair) {
    const std::vector<Angles> angles = CoefficientAngles();
    for (auto _ : state) {
        double sum = 0.0;
        for (const Angles& a : angles) sum += pair(a.centre, a.edge);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["per_call"] = benchmark::Counter(static_cast<double>(angles.size()),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

void CoefficientCosines(benchmark::State& state) {
    PairOfCosines(state, [](double centre, double edge) {
        const vossfilters::CosinePair c = vossfilters::Cosines(centre, edge);
        return c.first + c.second;
    });
}
void CoefficientCosinesOneByOne(benchmark::State& state) {
    PairOfCosines(state, [](double centre, double edge) { return vossfilters::Cosine(centre) + vossfilters::Cosine(edge); });
}
void CoefficientCosinesLongRoad(benchmark::State& state) {
    PairOfCosines(state,
                  [](double centre, double edge) { return vossfilters::CosineSlow(centre) + vossfilters::CosineSlow(edge); });
}
void CoefficientCosinesCLibrary(benchmark::State& state) {
    PairOfCosines(state, [](double centre, double edge) { return std::cos(centre) + std::cos(edge); });
}

void CoefficientsOfOneCall(benchmark::State& state) {
    const std::vector<std::int32_t> periods = Periods();
    for (auto _ : state) {
        double sum = 0.0;
        for (const std::int32_t period : periods) {
            const vossfilters::BandPassCoefficients c = vossfilters::ComputeBandPassCoefficients(period);
            sum += (c.centreCos + c.edgeCos) + c.alpha;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["per_call"] = benchmark::Counter(static_cast<double>(periods.size()),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

// With --benchmark_repetitions, the fastest repetition as well: on a shared
// machine the least disturbed one.
double Fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

}  // namespace

BENCHMARK(CoefficientCosines)->ComputeStatistics("min", Fastest);
BENCHMARK(CoefficientCosinesOneByOne)->ComputeStatistics("min", Fastest);
BENCHMARK(CoefficientCosinesLongRoad)->ComputeStatistics("min", Fastest);
BENCHMARK(CoefficientCosinesCLibrary)->ComputeStatistics("min", Fastest);
BENCHMARK(CoefficientsOfOneCall)->ComputeStatistics("min", Fastest);
