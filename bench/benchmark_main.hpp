// What the Google Benchmark programs share: which runs a reporter judges, and
// main() with the programs' own --smoke option.
#ifndef VOSSFILTERS_BENCH_BENCHMARK_MAIN_HPP
#define VOSSFILTERS_BENCH_BENCHMARK_MAIN_HPP

#include <benchmark/benchmark.h>

#include <cstring>

// Each repetition, or the median where only the aggregates are reported;
// never the library's trial runs, which also call the cases.
inline bool IsJudgedRun(const benchmark::BenchmarkReporter::Run& run) {
    const bool median = run.run_type == benchmark::BenchmarkReporter::Run::RT_Aggregate &&
                        run.aggregate_name == "median";
    return (run.run_type == benchmark::BenchmarkReporter::Run::RT_Iteration || median) && !run.error_occurred;
}

// Takes --smoke (into `smoke`) and gives the rest to Google Benchmark, then
// registers the cases, runs them through Reporter and prints the goals.
template <typename Reporter>
int BenchmarkMain(int argc, char** argv, bool& smoke, void (*registerCases)(), void (*printGoals)()) {
    int kept = 1;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--smoke") == 0) {
            smoke = true;
        } else {
            argv[kept++] = argv[k];
        }
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    registerCases();
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printGoals();
    benchmark::Shutdown();
    return 0;
}

#endif
