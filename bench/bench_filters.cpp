// Both entry points, called through the shared library, beside the floor and
// the literal reading (the tests' reference kernel) on the same random walk,
// period 20.
//
// Every run reports ns_per_sample. The runs of the entry points also report
// their ratio to the floor (x_floor) and to the literal reading of the same
// call (x_literal), both measured in this same run. The floor is timed call
// for call beside the entry point, on the same input, so that a neighbour
// slowing the machine down for a while moves both sides of x_floor alike;
// the literal reading, slow, is timed before the loop, its best of a few
// calls.
//
// Predict 1 and 3 also time the same predict's terms beside the band-pass
// chain alone (baseline::TermsBesideBandPass), call for call beside the
// entry point, and report x_terms, the entry point's time over theirs.
//
// Each entry point's run also carries its goal (bench/goals.hpp, on the path
// the library takes here: x_terms for predict 1 and 3, x_floor for the
// others) and goal_met (1 or 0); after the runs, a summary gives each goal as
// met or not by the highest figure over the counts (of each case's lowest
// over repetitions) on standard error. --smoke (this program's own option)
// marks those lines as a smoke run's, not a measurement's. The streams: fed
// in blocks of 1,000 and 10,000 beside the batch call (x_batch, goal_met for
// the goal of 1.10), and single updates (ns_per_update).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "baselines.hpp"
#include "benchmark_main.hpp"
#include "goals.hpp"
#include "voss_series.hpp"  // VOSSFILTERS_AVX and AvxUsable
#include "reference_filters.hpp"
#include "vossfilters.h"
#include "vossfilters_stream.h"

namespace {

constexpr std::int32_t kPeriod = 20;
const std::vector<std::int64_t> kCounts = {1000, 10000, 100000, 1000000};
const std::vector<std::int64_t> kPredicts = {1, 3, 10, 30};

using Clock = std::chrono::steady_clock;

bool smoke = false;

// The library's path: the AVX blocks where this build has them and the
// processor runs them.
bool AvxPath() {
#if VOSSFILTERS_AVX
    return vossfilters::voss_detail::AvxUsable();
#else
    return false;
#endif
}

// Each case's lowest judged figure, (predict, count) -> ratio, for the summary.
std::map<std::pair<std::int32_t, std::int64_t>, double>& LowestRatios() {
    static std::map<std::pair<std::int32_t, std::int64_t>, double> ratios;
    return ratios;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Times `filter(input, count, output)` on a random walk of `count` samples.
template <typename Filter>
void Run(benchmark::State& state, std::int64_t count, Filter filter) {
    const std::vector<float> input = baseline::RandomWalk(count);
    std::vector<float> output(input.size());
    double total = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        filter(input.data(), static_cast<std::int32_t>(count), output.data());
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
        total += Seconds(Clock::now() - start);
    }
    state.counters["ns_per_sample"] = 1e9 * total / static_cast<double>(state.iterations() * count);
}

// Times an entry point (the reported time) and, after each call, the floor
// on the same input into an output of its own; x_floor is the ratio of the
// two totals. The CPU time column covers both. `literal` is the literal
// reading of the same call.
template <typename Filter, typename Literal>
void RunBesideFloor(benchmark::State& state, std::int32_t predict, std::int64_t count, Filter filter,
                    Literal literal) {
    const std::vector<float> input = baseline::RandomWalk(count);
    std::vector<float> output(input.size()), floorOutput(input.size()), termsOutput(input.size());
    const std::vector<double> values(input.begin(), input.end());
    const auto n = static_cast<std::int32_t>(count);
    const goals::Goal* goal = goals::Find(predict);
    const bool terms = goal && goals::JudgedByTerms(*goal) && predict > 0;

    // The literal reading: best of up to five calls, at most about 50 ms.
    double literalBest = 1e30, literalTotal = 0.0;
    for (int k = 0; k < 5 && literalTotal < 0.05; ++k) {
        const auto start = Clock::now();
        literal(input.data(), n, output.data());
        benchmark::DoNotOptimize(output.data());
        const double t = Seconds(Clock::now() - start);
        literalBest = std::min(literalBest, t);
        literalTotal += t;
    }

    double entryTotal = 0.0, floorTotal = 0.0, termsTotal = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        filter(input.data(), n, output.data());
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
        const auto middle = Clock::now();
        baseline::FloorBandPass(input.data(), kPeriod, n, floorOutput.data());
        benchmark::DoNotOptimize(floorOutput.data());
        benchmark::ClobberMemory();
        const auto end = Clock::now();
        if (terms) {
            baseline::TermsBesideBandPass(input.data(), values.data(), kPeriod, predict, n, termsOutput.data());
            benchmark::DoNotOptimize(termsOutput.data());
            benchmark::ClobberMemory();
            termsTotal += Seconds(Clock::now() - end);
        }
        const double entry = Seconds(middle - start);
        state.SetIterationTime(entry);
        entryTotal += entry;
        floorTotal += Seconds(end - middle);
    }
    const double perCall = entryTotal / static_cast<double>(state.iterations());
    state.counters["ns_per_sample"] = 1e9 * perCall / static_cast<double>(count);
    const double xFloor = floorTotal > 0.0 ? entryTotal / floorTotal : 0.0;
    state.counters["x_floor"] = xFloor;
    state.counters["x_literal"] = perCall / literalBest;
    double figure = xFloor;
    if (terms) {
        figure = termsTotal > 0.0 ? entryTotal / termsTotal : 0.0;
        state.counters["x_terms"] = figure;
    }
    if (goal) {
        const double limit = goals::Limit(*goal, AvxPath());
        state.counters["goal"] = limit;
        state.counters["goal_met"] = figure <= limit ? 1.0 : 0.0;
    }
}

// Keeps each entry point run's judged figure (x_terms where the run has it,
// else x_floor) from the runs reported, not from the library's trial runs,
// which also call the cases.
class Reporter : public benchmark::ConsoleReporter {
public:
    Reporter() : ConsoleReporter(OO_None) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            if (!IsJudgedRun(run)) continue;
            if (name != "WideBandPassFilter" && name != "Voss") continue;
            const auto terms = run.counters.find("x_terms"), floor = run.counters.find("x_floor");
            if (floor == run.counters.end()) continue;
            const double figure = (terms != run.counters.end() ? terms : floor)->second.value;
            // The arguments: COUNT, or PREDICT/COUNT.
            const std::string& args = run.run_name.args;
            const std::size_t slash = args.find('/');
            const std::int32_t predict = name == "Voss" ? std::atoi(args.c_str()) : -1;
            const std::int64_t count = std::atoll(args.c_str() + (name == "Voss" ? slash + 1 : 0));
            double& lowest = LowestRatios().try_emplace({predict, count}, figure).first->second;
            lowest = std::min(lowest, figure);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// Each goal met or not, from the runs made.
void PrintGoals() {
    if (LowestRatios().empty()) return;
    const bool avx = AvxPath();
    std::fprintf(stderr, "\n%sgoals, %s (x_floor or x_terms: each count's lowest, the highest of the counts)\n",
                 smoke ? "SMOKE RUN, NOT A MEASUREMENT: " : "", goals::PathName(avx));
    for (const goals::Goal& goal : goals::kGoals) {
        double worst = 0.0;
        std::int64_t worstCount = 0;
        for (const auto& [key, ratio] : LowestRatios()) {
            if (key.first == goal.predict && ratio > worst) worst = ratio, worstCount = key.second;
        }
        if (worstCount == 0) continue;
        const double limit = goals::Limit(goal, avx);
        std::fprintf(stderr, "%-20s %s <= %.2f  %-7s  highest %.2f (count %lld)%s\n", goal.call,
                     goals::JudgedByTerms(goal) && goal.predict > 0 ? "x_terms" : "x_floor", limit,
                     worst <= limit ? "met" : "not met", worst, static_cast<long long>(worstCount),
                     smoke ? "  (smoke run)" : "");
    }
}

void Floor(benchmark::State& state) {
    Run(state, state.range(0), [](const float* in, std::int32_t n, float* out) {
        baseline::FloorBandPass(in, kPeriod, n, out);
    });
}
void WideBandPassFilter(benchmark::State& state) {
    RunBesideFloor(
        state, -1, state.range(0), [](const float* in, std::int32_t n, float* out) { ::WideBandPassFilter(in, kPeriod, n, out); },
        [](const float* in, std::int32_t n, float* out) { reference::WideBandPass(in, kPeriod, n, out); });
}
void Voss(benchmark::State& state) {
    const auto predict = static_cast<std::int32_t>(state.range(0));
    RunBesideFloor(
        state, predict, state.range(1),
        [predict](const float* in, std::int32_t n, float* out) { ::Voss(in, kPeriod, predict, n, out); },
        [predict](const float* in, std::int32_t n, float* out) { reference::Voss(in, kPeriod, predict, n, out); });
}

// A stream fed the series in blocks (the reported time) and, after it, the
// batch call on the same input; x_batch is the ratio of the two totals.
// predict -1 stands for the band-pass.
VossFiltersStream* OpenStream(std::int32_t predict) {
    VossFiltersStream* s = nullptr;
    const VossFiltersStreamStatus status =
        predict < 0 ? VossFiltersWideBandPassStreamCreate(kPeriod, &s) : VossFiltersVossStreamCreate(kPeriod, predict, &s);
    if (status != VOSSFILTERS_STREAM_OK) std::abort();
    return s;
}

void StreamBlocks(benchmark::State& state) {
    const auto predict = static_cast<std::int32_t>(state.range(0));
    const auto block = static_cast<std::int32_t>(state.range(1));
    constexpr std::int32_t count = 100000;
    const std::vector<float> input = baseline::RandomWalk(count);
    std::vector<float> output(input.size()), batchOutput(input.size());
    double streamTotal = 0.0, batchTotal = 0.0;
    for (auto _ : state) {
        VossFiltersStream* s = OpenStream(predict);
        const auto start = Clock::now();
        for (std::int32_t at = 0; at < count; at += block) {
            VossFiltersStreamUpdateMany(s, input.data() + at, std::min(block, count - at), output.data() + at);
        }
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
        const auto middle = Clock::now();
        if (predict < 0) {
            ::WideBandPassFilter(input.data(), kPeriod, count, batchOutput.data());
        } else {
            ::Voss(input.data(), kPeriod, predict, count, batchOutput.data());
        }
        benchmark::DoNotOptimize(batchOutput.data());
        benchmark::ClobberMemory();
        const auto end = Clock::now();
        VossFiltersStreamDestroy(s);
        const double streamed = Seconds(middle - start);
        state.SetIterationTime(streamed);
        streamTotal += streamed;
        batchTotal += Seconds(end - middle);
    }
    state.counters["ns_per_sample"] = 1e9 * streamTotal / static_cast<double>(state.iterations() * count);
    state.counters["x_batch"] = batchTotal > 0.0 ? streamTotal / batchTotal : 0.0;
    state.counters["goal_met"] = batchTotal > 0.0 && streamTotal / batchTotal <= 1.10 ? 1 : 0;
}

// One value at a time; ns_per_update includes the call and its guard. The
// goal, 20 ns, is for predict 1 to 3 on x86-64.
void StreamUpdate(benchmark::State& state) {
    const auto predict = static_cast<std::int32_t>(state.range(0));
    const std::vector<float> input = baseline::RandomWalk(4096);
    VossFiltersStream* s = OpenStream(predict);
    float result = 0.0f;
    std::size_t i = 0;
    for (auto _ : state) {
        VossFiltersStreamUpdate(s, input[i++ & 4095], &result);
        benchmark::DoNotOptimize(result);
    }
    VossFiltersStreamDestroy(s);
    state.counters["ns_per_update"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Register() {
    for (auto count : kCounts) benchmark::RegisterBenchmark("Floor", Floor)->Arg(count);
    for (auto count : kCounts) {
        benchmark::RegisterBenchmark("WideBandPassFilter", WideBandPassFilter)->Arg(count)->UseManualTime();
    }
    for (auto predict : kPredicts) {
        for (auto count : kCounts) benchmark::RegisterBenchmark("Voss", Voss)->Args({predict, count})->UseManualTime();
    }
    for (std::int64_t predict : {-1, 1, 3, 10, 30}) {
        for (std::int64_t block : {1000, 10000}) {
            benchmark::RegisterBenchmark("StreamBlocks", StreamBlocks)->Args({predict, block})->UseManualTime();
        }
    }
    for (std::int64_t predict : {-1, 1, 2, 3, 10, 30}) benchmark::RegisterBenchmark("StreamUpdate", StreamUpdate)->Arg(predict);
}

}  // namespace

int main(int argc, char** argv) { return BenchmarkMain<Reporter>(argc, argv, smoke, Register, PrintGoals); }
