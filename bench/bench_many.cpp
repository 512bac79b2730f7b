// The lane engine's paths one by one: 64 series of 10^4 and the sweep of 96
// periods on one series of 10^5 (bench/many_workloads.hpp) in the lanes of
// each path the processor runs (sse2, avx, avx512), through the lane
// engine's own entry (RunGroup, where this tree has it), against the same
// build's batch calls, one call per series, on one core. The exported calls
// take the widest path; these give the narrower paths' figures on one
// machine. The exported calls themselves (VossFiltersRunCalls,
// VossFiltersRunStrided) and the lane floors are timed by
// vossfilters_host_timing, which runs on every build.
//
// The measure is series-samples per second; each run times its batch and
// the calls one by one back to back in every iteration (in turns, the one
// first that went second before), so a neighbour slowing the machine for a
// while moves both sides alike, and reports the ratio of the two totals:
//
//   Lanes/PATH/Many/KIND/64x10000, Lanes/PATH/Sweep/KIND/96x100000:
//                         x_single, the speed-up over the batch calls;
//                         goal and goal_met by the path's goals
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

[[maybe_unused]] void RunSingly(const many::Batch& batch) { batch.RunSingly(::WideBandPassFilter, ::Voss); }

// Times `subject` (the reported time) and `against` in each iteration, in
// turns; returns the two totals.
[[maybe_unused]] std::pair<double, double> TimeBoth(benchmark::State& state, const std::function<void()>& subject,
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

[[maybe_unused]] void Rate(benchmark::State& state, double samples, double total) {
    state.counters["ns_per_series_sample"] = 1e9 * total / (samples * static_cast<double>(state.iterations()));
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
    std::fprintf(stderr, "\n%sgoals of the lane engine's paths (each case's best over repetitions)\n",
                 smoke ? "SMOKE RUN, NOT A MEASUREMENT: " : "");
    const char* const mark = smoke ? "  (smoke run)" : "";
    for (const auto& [key, figure] : Best()) {
        const auto& [table, predict] = key;
        goals::ManyPath tablePath;
        if (table.rfind("Lanes/sse2/", 0) == 0) {
            tablePath = goals::ManyPath::kSse2;
        } else if (table.rfind("Lanes/avx/", 0) == 0) {
            tablePath = goals::ManyPath::kAvx;
        } else if (table.rfind("Lanes/avx512/", 0) == 0) {
            tablePath = goals::ManyPath::kAvx512;
        } else {
            continue;
        }
        const goals::ManyGoal* g = goals::FindMany(predict);
        const double limit = g ? goals::ManyLimit(*g, tablePath) : 0.0;
        if (limit <= 0.0) continue;
        const std::string name = table + "/" + many::KindName(predict);
        std::fprintf(stderr, "%-30s x_single >= %5.2f  %-7s  %.2f%s\n", name.c_str(), limit,
                     figure >= limit ? "met" : "not met", figure, mark);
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
