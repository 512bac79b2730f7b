// Many calls at once (VossFiltersRunCalls, VossFiltersRunStrided) against the
// same build's batch calls, one call per series, through the shared
// libraries, on one core. The measure is series-samples per second; each run
// times its batch and what it is measured against back to back in every
// iteration (in turns, the one first that went second before), so a
// neighbour slowing the machine for a while moves both sides alike, and
// reports the ratio of the two totals:
//
//   Many/KIND/64x10000    64 series of 10^4 (a universe of symbols, in
//                         cache): x_single, the speed-up over the 64 batch
//                         calls; goal and goal_met by the lanes' path
//   Sweep/KIND/96x100000  periods 5 to 100 on one series of 10^5: the same
//   Spread/KIND/64        64 series of counts spread over 10^3 to 10^5:
//                         x_equal, their rate over that of 64 series of 10^4
//                         in one batch (goal >= 0.8)
//   One/KIND/10000        one series alone in a batch: x_call, its time over
//                         the batch call's (goal <= 1.05)
//   Strided/KIND/64x10000/time-major, /series-major: VossFiltersRunStrided on
//                         one array of 64 series in either memory order,
//                         x_single as for Many (no goal of its own); with
//                         /float64, an array of doubles in and out
//   LaneFloor/PATH/V/64x10000: the band-pass recursion alone in V vectors
//                         (1, 2, 4) of the path's lanes, on inputs already laid out
//                         lane by lane (baseline::LaneFloorBandPass), against
//                         the floor on the 64 series one by one: x_floor, the
//                         speed-up the lanes' arithmetic alone reaches
//   Lanes/PATH/Many/..., Lanes/PATH/Sweep/...: the same batches in the lanes
//                         of one path (sse2, avx, avx512: each the processor
//                         runs), through the lane engine's own entry
//                         (RunGroup, where this tree has it), which the
//                         exported call runs on the widest path; x_single
//                         and the goal of that path
//
// KIND is WideBandPassFilter or Voss/PREDICT (1, 3, 10, 30). After the runs,
// standard error gets each goal met or not, by each case's best figure over
// repetitions. --smoke (this program's own option) marks those lines as a
// smoke run's, not a measurement's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "benchmark_main.hpp"
#include "goals.hpp"
#include "many_workloads.hpp"
#if __has_include("lane_engine.hpp")
#include "lane_engine.hpp"
#endif
#if defined(VOSSFILTERS_LANES) && VOSSFILTERS_LANES
#define BENCH_LANE_PATHS 1
#else
#define BENCH_LANE_PATHS 0
#endif
#include "vossfilters.h"
#include "vossfilters_stream.h"

namespace {

using Clock = std::chrono::steady_clock;
const std::int32_t kPredicts[] = {-1, 1, 3, 10, 30};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

bool smoke = false;

using Key = std::pair<std::string, std::int32_t>;  // (table, predict)

// Each case's best figure over repetitions, kept from the runs reported (not
// from the library's trial runs, which also call the cases).
std::map<Key, double>& Best() {
    static std::map<Key, double> best;
    return best;
}

// The benchmarks' names -> (table, predict), and the counter each is judged by.
struct Judged {
    Key key;
    const char* counter;
    bool higherIsBetter;
};
std::map<std::string, Judged>& Names() {
    static std::map<std::string, Judged> names;
    return names;
}

// The console's lines as the library prints them without colour.
class Reporter : public benchmark::ConsoleReporter {
public:
    Reporter() : ConsoleReporter(OO_None) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (!IsJudgedRun(run)) continue;
            const auto found = Names().find(run.run_name.function_name);
            if (found == Names().end()) continue;
            const Judged& j = found->second;
            const auto counter = run.counters.find(j.counter);
            if (counter == run.counters.end()) continue;
            const double figure = counter->second.value;
            auto [it, added] = Best().try_emplace(j.key, figure);
            if (!added) it->second = j.higherIsBetter ? std::max(it->second, figure) : std::min(it->second, figure);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void RunCalls(many::Batch& batch) {
    if (VossFiltersRunCalls(batch.calls(), batch.size()) != VOSSFILTERS_STREAM_OK) std::abort();
}

void RunSingly(const many::Batch& batch) { batch.RunSingly(::WideBandPassFilter, ::Voss); }

// Times `subject` (the reported time) and `against` in each iteration, in
// turns; returns the two totals.
std::pair<double, double> TimeBoth(benchmark::State& state, const std::function<void()>& subject,
                                   const std::function<void()>& against) {
    double subjectTotal = 0.0, againstTotal = 0.0;
    bool subjectFirst = true;
    for (auto _ : state) {
        double times[2];
        for (int side = 0; side < 2; ++side) {
            const bool isSubject = (side == 0) == subjectFirst;
            const auto start = Clock::now();
            (isSubject ? subject : against)();
            benchmark::ClobberMemory();
            times[isSubject ? 0 : 1] = Seconds(Clock::now() - start);
        }
        state.SetIterationTime(times[0]);
        subjectTotal += times[0];
        againstTotal += times[1];
        subjectFirst = !subjectFirst;
    }
    return {subjectTotal, againstTotal};
}

void Rate(benchmark::State& state, double samples, double total) {
    state.counters["ns_per_series_sample"] = 1e9 * total / (samples * static_cast<double>(state.iterations()));
}

// A batch against its calls one by one: the speed-up, and its goal where the
// table has one for the case.
void SpeedUp(benchmark::State& state, std::int32_t predict, many::Batch batch, bool goal) {
    const auto [manyTotal, singleTotal] =
        TimeBoth(state, [&] { RunCalls(batch); }, [&] { RunSingly(batch); });
    benchmark::DoNotOptimize(batch.last());
    Rate(state, batch.samples(), manyTotal);
    const double x = manyTotal > 0.0 ? singleTotal / manyTotal : 0.0;
    state.counters["x_single"] = x;
    const goals::ManyGoal* g = goal ? goals::FindMany(predict) : nullptr;
    const double limit = g ? goals::ManyLimit(*g, goals::LanePath()) : 0.0;
    if (limit > 0.0) {
        state.counters["goal"] = limit;
        state.counters["goal_met"] = x >= limit ? 1.0 : 0.0;
    }
}

void Many(benchmark::State& state, std::int32_t predict) {
    SpeedUp(state, predict, many::Universe(predict), true);
}

void Sweep(benchmark::State& state, std::int32_t predict) {
    SpeedUp(state, predict, many::Sweep(predict), true);
}

void Spread(benchmark::State& state, std::int32_t predict) {
    many::Batch spread = many::Universe(predict, many::SpreadCounts());
    many::Batch equal = many::Universe(predict);
    const auto [spreadTotal, equalTotal] = TimeBoth(state, [&] { RunCalls(spread); }, [&] { RunCalls(equal); });
    benchmark::DoNotOptimize(spread.last());
    benchmark::DoNotOptimize(equal.last());
    Rate(state, spread.samples(), spreadTotal);
    const double x = spreadTotal > 0.0 && equalTotal > 0.0
                         ? (spread.samples() / spreadTotal) / (equal.samples() / equalTotal)
                         : 0.0;
    state.counters["x_equal"] = x;
    state.counters["goal"] = goals::kSpreadShare;
    state.counters["goal_met"] = x >= goals::kSpreadShare ? 1.0 : 0.0;
}

void One(benchmark::State& state, std::int32_t predict) {
    many::Batch batch(std::vector<std::vector<float>>{baseline::RandomWalk(many::kOneCount)},
                      std::vector<std::int32_t>{many::kPeriod}, predict, true);
    const auto [manyTotal, singleTotal] =
        TimeBoth(state, [&] { RunCalls(batch); }, [&] { RunSingly(batch); });
    benchmark::DoNotOptimize(batch.last());
    Rate(state, batch.samples(), manyTotal);
    const double x = singleTotal > 0.0 ? manyTotal / singleTotal : 0.0;
    state.counters["x_call"] = x;
    state.counters["goal"] = goals::kOneSeriesFactor;
    state.counters["goal_met"] = x <= goals::kOneSeriesFactor ? 1.0 : 0.0;
}

// One (time, series) array of the universe's 64 walks: row-major (time
// stride 64) or column-major (series stride 10^4), against the 64 batch
// calls on the walks apart. The /float64 cases: the array of doubles in and
// out (VossFiltersRunStridedTyped, where this tree has it), against the
// same batch calls on floats.
void StridedDoubles(benchmark::State& state, std::int32_t predict, bool timeMajor);

void Strided(benchmark::State& state, std::int32_t predict, bool timeMajor, bool doubles) {
    if (doubles) {
        StridedDoubles(state, predict, timeMajor);
        return;
    }
    many::Batch apart = many::Universe(predict);
    const std::int32_t n = many::kCount, m = many::kSeries;
    const std::ptrdiff_t timeStride = timeMajor ? m : 1, seriesStride = timeMajor ? 1 : n;
    std::vector<float> input(static_cast<std::size_t>(n) * m), output(input.size());
    for (std::int32_t s = 0; s < m; ++s) {
        for (std::int32_t i = 0; i < n; ++i) input[i * timeStride + s * seriesStride] = apart.calls()[s].input[i];
    }
    const std::int32_t kind = predict < 0 ? VOSSFILTERS_STREAM_WIDE_BAND_PASS : VOSSFILTERS_STREAM_VOSS;
    const auto run = [&] {
        if (VossFiltersRunStrided(kind, many::kPeriod, predict < 0 ? 0 : predict, n, m, input.data(), timeStride,
                                  seriesStride, output.data(), timeStride, seriesStride) != VOSSFILTERS_STREAM_OK) {
            std::abort();
        }
    };
    const auto [stridedTotal, singleTotal] = TimeBoth(state, run, [&] { RunSingly(apart); });
    benchmark::DoNotOptimize(output.data());
    Rate(state, apart.samples(), stridedTotal);
    state.counters["x_single"] = stridedTotal > 0.0 ? singleTotal / stridedTotal : 0.0;
}

void StridedDoubles(benchmark::State& state, std::int32_t predict, bool timeMajor) {
#ifdef VOSSFILTERS_FLOAT64
    many::Batch apart = many::Universe(predict);
    const std::int32_t n = many::kCount, m = many::kSeries;
    const std::ptrdiff_t timeStride = timeMajor ? m : 1, seriesStride = timeMajor ? 1 : n;
    std::vector<double> input(static_cast<std::size_t>(n) * m), output(input.size());
    for (std::int32_t s = 0; s < m; ++s) {
        for (std::int32_t i = 0; i < n; ++i) input[i * timeStride + s * seriesStride] = apart.calls()[s].input[i];
    }
    const std::int32_t kind = predict < 0 ? VOSSFILTERS_STREAM_WIDE_BAND_PASS : VOSSFILTERS_STREAM_VOSS;
    const auto run = [&] {
        if (VossFiltersRunStridedTyped(VOSSFILTERS_FLOAT64, kind, many::kPeriod, predict < 0 ? 0 : predict, n, m,
                                       input.data(), timeStride, seriesStride, output.data(), timeStride,
                                       seriesStride) != VOSSFILTERS_STREAM_OK) {
            std::abort();
        }
    };
    const auto [stridedTotal, singleTotal] = TimeBoth(state, run, [&] { RunSingly(apart); });
    benchmark::DoNotOptimize(output.data());
    Rate(state, apart.samples(), stridedTotal);
    state.counters["x_single"] = stridedTotal > 0.0 ? singleTotal / stridedTotal : 0.0;
#else
    (void)predict, (void)timeMajor;
    state.SkipWithError("no float64 calls in this tree");
#endif
}

// The universe's 64 band-pass series laid out for the lane floor: groups of
// `lanes` series, each group index by index and lane by lane.
void LaneFloor(benchmark::State& state, int width, int vectors) {
    const int lanes = width * vectors;
    many::Batch apart = many::Universe(-1);
    const std::int32_t n = many::kCount, m = many::kSeries;
    std::vector<float> x(static_cast<std::size_t>(n) * m), out(x.size());
    for (std::int32_t s = 0; s < m; ++s) {
        const std::size_t base = static_cast<std::size_t>(s / lanes) * n * lanes + s % lanes;
        for (std::int32_t i = 0; i < n; ++i) x[base + static_cast<std::size_t>(i) * lanes] = apart.calls()[s].input[i];
    }
    const baseline::BandPassCoefficients c = baseline::Coefficients(many::kPeriod);
    const std::vector<double> gain(lanes, c.inputGain), feedback1(lanes, c.feedback1), alpha(lanes, c.alpha);
    bool available = true;
    const auto run = [&] {
        for (std::int32_t g = 0; g < m / lanes; ++g) {
            const std::size_t at = static_cast<std::size_t>(g) * n * lanes;
            available = baseline::LaneFloorBandPass(width, vectors, x.data() + at, n, gain.data(), feedback1.data(),
                                                    alpha.data(), out.data() + at);
        }
    };
    run();
    if (!available) {
        state.SkipWithError("no such registers here");
        return;
    }
    const auto floors = [&] {
        for (std::int32_t k = 0; k < m; ++k) {
            const VossFiltersCall& call = apart.calls()[k];
            baseline::FloorBandPass(call.input, many::kPeriod, n, call.output);
        }
    };
    const auto [laneTotal, floorTotal] = TimeBoth(state, run, floors);
    benchmark::DoNotOptimize(out.data());
    Rate(state, apart.samples(), laneTotal);
    state.counters["x_floor"] = laneTotal > 0.0 ? floorTotal / laneTotal : 0.0;
}

#if BENCH_LANE_PATHS
namespace lanes = vossfilters::lanes;

struct PathCase {
    lanes::LanePath path;
    goals::ManyPath goals;
    const char* name;
};
const PathCase kPathCases[] = {
    {lanes::LanePath::kSse2, goals::ManyPath::kSse2, "sse2"},
    {lanes::LanePath::kAvx, goals::ManyPath::kAvx, "avx"},
    {lanes::LanePath::kAvx512, goals::ManyPath::kAvx512, "avx512"},
};

// A batch of one kind and order in the lanes of `path`, longest series
// first, as the exported call groups them.
void RunInLanes(lanes::LanePath path, std::int32_t predict, many::Batch& batch) {
    std::vector<lanes::LaneJob> jobs;
    for (std::int32_t k = 0; k < batch.size(); ++k) {
        const VossFiltersCall& c = batch.calls()[k];
        jobs.push_back(lanes::LaneJob{c.input, 1, c.output, 1, nullptr, nullptr, c.period, c.count});
    }
    std::stable_sort(jobs.begin(), jobs.end(),
                     [](const lanes::LaneJob& a, const lanes::LaneJob& b) { return a.count > b.count; });
    const int kind = predict < 0 ? lanes::kBandPassKind : lanes::VossKind(3 * static_cast<std::int64_t>(predict));
    if (!lanes::RunGroup<false>(path, kind, jobs.data(), static_cast<std::ptrdiff_t>(jobs.size()))) std::abort();
}

void InLanes(benchmark::State& state, PathCase path, std::int32_t predict, bool sweep) {
    many::Batch batch = sweep ? many::Sweep(predict) : many::Universe(predict);
    const auto [manyTotal, singleTotal] =
        TimeBoth(state, [&] { RunInLanes(path.path, predict, batch); }, [&] { RunSingly(batch); });
    benchmark::DoNotOptimize(batch.last());
    Rate(state, batch.samples(), manyTotal);
    const double x = manyTotal > 0.0 ? singleTotal / manyTotal : 0.0;
    state.counters["x_single"] = x;
    const goals::ManyGoal* g = goals::FindMany(predict);
    const double limit = g ? goals::ManyLimit(*g, path.goals) : 0.0;
    if (limit > 0.0) {
        state.counters["goal"] = limit;
        state.counters["goal_met"] = x >= limit ? 1.0 : 0.0;
    }
}
#endif

void PrintGoals() {
    if (Best().empty()) return;
    const goals::ManyPath path = goals::LanePath();
    std::fprintf(stderr, "\n%sgoals of many calls at once, %s (each case's best over repetitions)\n",
                 smoke ? "SMOKE RUN, NOT A MEASUREMENT: " : "", goals::ManyPathName(path));
    const char* const mark = smoke ? "  (smoke run)" : "";
    for (const auto& [key, figure] : Best()) {
        const auto& [table, predict] = key;
        const std::string name = table + "/" + many::KindName(predict);
        if (table == "Many" || table == "Sweep" || table.rfind("Lanes/", 0) == 0) {
            const goals::ManyGoal* g = goals::FindMany(predict);
            goals::ManyPath tablePath = path;
            if (table.rfind("Lanes/sse2/", 0) == 0) tablePath = goals::ManyPath::kSse2;
            if (table.rfind("Lanes/avx/", 0) == 0) tablePath = goals::ManyPath::kAvx;
            if (table.rfind("Lanes/avx512/", 0) == 0) tablePath = goals::ManyPath::kAvx512;
            const double limit = g ? goals::ManyLimit(*g, tablePath) : 0.0;
            if (limit <= 0.0) continue;
            std::fprintf(stderr, "%-26s x_single >= %5.2f  %-7s  %.2f%s\n", name.c_str(), limit,
                         figure >= limit ? "met" : "not met", figure, mark);
        } else if (table == "Spread") {
            std::fprintf(stderr, "%-26s x_equal  >= %5.2f  %-7s  %.2f%s\n", name.c_str(), goals::kSpreadShare,
                         figure >= goals::kSpreadShare ? "met" : "not met", figure, mark);
        } else if (table == "One") {
            std::fprintf(stderr, "%-26s x_call   <= %5.2f  %-7s  %.2f%s\n", name.c_str(), goals::kOneSeriesFactor,
                         figure <= goals::kOneSeriesFactor ? "met" : "not met", figure, mark);
        }
    }
}

// Registers `name` and notes how its goal is judged.
template <typename... Args>
benchmark::internal::Benchmark* Add(const std::string& name, const char* table, std::int32_t predict,
                                    const char* counter, bool higherIsBetter, Args... args) {
    Names()[name] = Judged{{table, predict}, counter, higherIsBetter};
    return benchmark::RegisterBenchmark(name.c_str(), args...)->UseManualTime();
}

void Register() {
    for (std::int32_t p : kPredicts) Add("Many/" + many::KindName(p) + "/64x10000", "Many", p, "x_single", true, Many, p);
    for (std::int32_t p : kPredicts) {
        Add("Sweep/" + many::KindName(p) + "/96x100000", "Sweep", p, "x_single", true, Sweep, p);
    }
    for (std::int32_t p : kPredicts) Add("Spread/" + many::KindName(p) + "/64", "Spread", p, "x_equal", true, Spread, p);
    for (std::int32_t p : kPredicts) Add("One/" + many::KindName(p) + "/10000", "One", p, "x_call", false, One, p);
    for (std::int32_t p : kPredicts) {
        for (bool timeMajor : {true, false}) {
            for (bool doubles : {false, true}) {
                const std::string order = std::string(timeMajor ? "time-major" : "series-major") +
                                          (doubles ? "/float64" : "");
                benchmark::RegisterBenchmark(("Strided/" + many::KindName(p) + "/64x10000/" + order).c_str(),
                                             Strided, p, timeMajor, doubles)
                    ->UseManualTime();
            }
        }
    }
    for (const auto& [width, name] : {std::pair<int, const char*>{2, "sse2"}, {4, "avx"}, {8, "avx512"}}) {
        for (int vectors : {1, 2, 4}) {
            const std::string case_ = std::string("LaneFloor/") + name + "/" + std::to_string(vectors) + "/64x10000";
            benchmark::RegisterBenchmark(case_.c_str(), LaneFloor, width, vectors)->UseManualTime();
        }
    }
#if BENCH_LANE_PATHS
    for (const PathCase& path : kPathCases) {
        if (!lanes::PathUsable(path.path)) continue;
        for (bool sweep : {false, true}) {
            const std::string table = std::string("Lanes/") + path.name + (sweep ? "/Sweep" : "/Many");
            for (std::int32_t p : kPredicts) {
                Add(table + "/" + many::KindName(p) + (sweep ? "/96x100000" : "/64x10000"), table.c_str(), p,
                    "x_single", true, InLanes, path, p, sweep);
            }
        }
    }
#endif
}

}  // namespace

int main(int argc, char** argv) { return BenchmarkMain<Reporter>(argc, argv, smoke, Register, PrintGoals); }
