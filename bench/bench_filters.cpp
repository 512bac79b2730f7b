// Both entry points, called through the shared library, beside the floor and
// the literal reading (the tests' reference kernel) on the same random walk, period 20.
//
// Every run reports ns per sample; the runs of the entry points also report
// their ratio to the floor (x_floor) and to the literal reading of the same
// call (x_literal), both measured in this same run. The floor is timed call
// for call beside the entry point, on the same input, so that a neighbour
// slowing the machine down for a while moves both sides of x_floor alike.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "baselines.hpp"
#include "reference_filters.hpp"
#include "vossfilters.h"

namespace {

constexpr std::int32_t kPeriod = 20;
const std::vector<std::int64_t> kCounts = {1000, 100000, 1000000};
const std::vector<std::int64_t> kPredicts = {1, 3, 10, 30};

std::vector<float> RandomWalk(std::int64_t count) {
    std::mt19937 engine(20);
    std::normal_distribution<float> step(0.0f, 1.0f);
    std::vector<float> series(static_cast<std::size_t>(count));
    float value = 100.0f;
    for (float& x : series) x = value += step(engine);
    return series;
}

// Times `filter(input, count, output)` on a random walk of `count` samples.
template <typename Filter>
void Run(benchmark::State& state, std::int64_t count, Filter filter) {
    const std::vector<float> input = RandomWalk(count);
    std::vector<float> output(input.size());
    for (auto _ : state) {
        filter(input.data(), static_cast<std::int32_t>(count), output.data());
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.counters["samples"] = static_cast<double>(count);
}

// Times an entry point (the reported time) and, after each call, the floor
// on the same input into an output of its own; x_floor is the ratio of the
// two totals. The CPU time column covers both.
template <typename Filter>
void RunBesideFloor(benchmark::State& state, std::int64_t count, Filter filter) {
    using Clock = std::chrono::steady_clock;
    const std::vector<float> input = RandomWalk(count);
    std::vector<float> output(input.size()), floorOutput(input.size());
    const auto n = static_cast<std::int32_t>(count);
    double entryTotal = 0.0, floorTotal = 0.0;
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
        const double entry = std::chrono::duration<double>(middle - start).count();
        state.SetIterationTime(entry);
        entryTotal += entry;
        floorTotal += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["samples"] = static_cast<double>(count);
    state.counters["x_floor"] = floorTotal > 0.0 ? entryTotal / floorTotal : 0.0;
}

void Floor(benchmark::State& state) {
    Run(state, state.range(0), [](const float* in, std::int32_t n, float* out) {
        baseline::FloorBandPass(in, kPeriod, n, out);
    });
}
void LiteralWideBandPass(benchmark::State& state) {
    Run(state, state.range(0), [](const float* in, std::int32_t n, float* out) {
        reference::WideBandPass(in, kPeriod, n, out);
    });
}
void LiteralVoss(benchmark::State& state) {
    const auto predict = static_cast<std::int32_t>(state.range(0));
    Run(state, state.range(1), [predict](const float* in, std::int32_t n, float* out) {
        reference::Voss(in, kPeriod, predict, n, out);
    });
}
void WideBandPassFilter(benchmark::State& state) {
    RunBesideFloor(state, state.range(0), [](const float* in, std::int32_t n, float* out) {
        ::WideBandPassFilter(in, kPeriod, n, out);
    });
}
void Voss(benchmark::State& state) {
    const auto predict = static_cast<std::int32_t>(state.range(0));
    RunBesideFloor(state, state.range(1), [predict](const float* in, std::int32_t n, float* out) {
        ::Voss(in, kPeriod, predict, n, out);
    });
}

// Registered in this order, and Google Benchmark runs them in it: each
// literal reading is measured before the entry point compared with it.
void Register() {
    for (auto count : kCounts) benchmark::RegisterBenchmark("Floor", Floor)->Arg(count);
    for (auto count : kCounts) benchmark::RegisterBenchmark("LiteralWideBandPassFilter", LiteralWideBandPass)->Arg(count);
    for (auto count : kCounts) {
        benchmark::RegisterBenchmark("WideBandPassFilter", WideBandPassFilter)->Arg(count)->UseManualTime();
    }
    for (auto predict : kPredicts) {
        for (auto count : kCounts) {
            benchmark::RegisterBenchmark("LiteralVoss", LiteralVoss)->Args({predict, count});
        }
        for (auto count : kCounts) benchmark::RegisterBenchmark("Voss", Voss)->Args({predict, count})->UseManualTime();
    }
}

// Adds ns_per_sample to every run and x_literal to the entry points' runs,
// then hands the runs on to the reporter it wraps. Repetitions and the mean /
// median aggregates are matched one to one.
class RatioReporter : public benchmark::BenchmarkReporter {
public:
    explicit RatioReporter(std::unique_ptr<benchmark::BenchmarkReporter> inner) : inner_(std::move(inner)) {}

    bool ReportContext(const Context& context) override {
        inner_->SetOutputStream(&GetOutputStream());
        inner_->SetErrorStream(&GetErrorStream());
        return inner_->ReportContext(context);
    }
    void Finalize() override { inner_->Finalize(); }

    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> decorated = runs;
        for (Run& run : decorated) Decorate(run);
        inner_->ReportRuns(decorated);
    }

private:
    void Decorate(Run& run) {
        if (run.error_occurred) return;
        const auto samples = run.counters.find("samples");
        if (samples == run.counters.end()) return;
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "mean" && run.aggregate_name != "median") {
            run.counters.erase(samples);
            return;
        }
        const double nsPerSample = NanosecondsPerIteration(run) / samples->second.value;
        run.counters["ns_per_sample"] = nsPerSample;

        const std::string family = run.run_name.function_name;
        const std::string variant = run.run_type == Run::RT_Aggregate
                                        ? run.aggregate_name
                                        : std::to_string(run.repetition_index);
        const std::string callKey = run.run_name.args + "|" + variant;
        if (family.rfind("Literal", 0) == 0) {
            literal_[family.substr(7) + "|" + callKey] = nsPerSample;
        } else if (family != "Floor") {
            const auto literal = literal_.find(family + "|" + callKey);
            if (literal != literal_.end()) run.counters["x_literal"] = nsPerSample / literal->second;
        }
    }

    static double NanosecondsPerIteration(const Run& run) {
        const double perIteration = run.GetAdjustedRealTime();
        switch (run.time_unit) {
            case benchmark::kSecond: return perIteration * 1e9;
            case benchmark::kMillisecond: return perIteration * 1e6;
            case benchmark::kMicrosecond: return perIteration * 1e3;
            case benchmark::kNanosecond: break;
        }
        return perIteration;
    }

    std::unique_ptr<benchmark::BenchmarkReporter> inner_;
    std::map<std::string, double> literal_;
};

}  // namespace

int main(int argc, char** argv) {
    // The file reporter is only wanted (and only allowed) with --benchmark_out.
    bool toFile = false;
    for (int k = 1; k < argc; ++k) toFile = toFile || std::string(argv[k]).rfind("--benchmark_out=", 0) == 0;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Register();
    RatioReporter display(std::make_unique<benchmark::ConsoleReporter>(benchmark::ConsoleReporter::OO_Tabular));
    RatioReporter file(std::make_unique<benchmark::JSONReporter>());
    benchmark::RunSpecifiedBenchmarks(&display, toFile ? &file : nullptr);
    benchmark::Shutdown();
    return 0;
}
