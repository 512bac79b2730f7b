// The two cosines of one call's band-pass coefficients (centre and edge
// angle), over 1024 periods spread from 2 to 2,000,000: through Cosine, through
// its long road alone, through the C library's cos for comparison, and the
// whole coefficient computation. per_call is the time of one pair, one
// call's worth (in seconds in the JSON output).
#include <benchmark/benchmark.h>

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

template <typename Cos>
void PairOfCosines(benchmark::State& state, Cos cos) {
    const std::vector<Angles> angles = CoefficientAngles();
    for (auto _ : state) {
        double sum = 0.0;
        for (const Angles& a : angles) sum += cos(a.centre) + cos(a.edge);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["per_call"] = benchmark::Counter(static_cast<double>(angles.size()),
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

void CoefficientCosines(benchmark::State& state) {
    PairOfCosines(state, [](double x) { return vossfilters::Cosine(x); });
}
void CoefficientCosinesLongRoad(benchmark::State& state) {
    PairOfCosines(state, [](double x) { return vossfilters::CosineSlow(x); });
}
void CoefficientCosinesCLibrary(benchmark::State& state) {
    PairOfCosines(state, [](double x) { return std::cos(x); });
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

}  // namespace

BENCHMARK(CoefficientCosines);
BENCHMARK(CoefficientCosinesLongRoad);
BENCHMARK(CoefficientCosinesCLibrary);
BENCHMARK(CoefficientsOfOneCall);
