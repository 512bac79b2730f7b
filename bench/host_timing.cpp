// vossfilters_host_timing: every timing case of a native build in one table,
// with the libraries loaded at run time as a host loads them (LoadLibrary on
// Windows, dlopen elsewhere), so that the same program serves the Linux .so
// and both DLLs (under Wine on a Linux machine). It needs nothing beyond the
// compiler.
//
// A case times its own work against a reference in the same rounds:
//   one series     WideBandPassFilter/COUNT, Voss/PREDICT/COUNT against the
//                  floor (the band-pass recursion alone, bench/floors.cpp);
//                  Terms/... the Voss sums' terms alone, against the floor
//   many series    Many/, Sweep/, Spread/, One/ (VossFiltersRunCalls),
//                  Strided/ (VossFiltersRunStrided[Typed]) and the lane floors
//                  LaneFloor/PATH[-carried]/KIND/VECTORS (bench/lane_floor.cpp), against
//                  the same series' calls one by one
//   long tables    Grouped/KIND/SYMBOLSxBARS/ORDER (VossFiltersRunGrouped on
//                  doubles) against the same values' 2-D strided call: a
//                  table sorted by symbol against the call alone, one sorted
//                  by time against the call with a gather into symbol order
//                  and a scatter back (what a caller would otherwise write);
//                  by time with bars missing, against a gather into each
//                  symbol's series, their batch of calls and a scatter back
//   streams        Stream/KIND/blocks-of-N/COUNT against the batch call,
//                  Stream/KIND/update/COUNT in ns an update
//   coefficients   Cosine/... in ns a pair of cosines (the library's own)
// Its figure is a time ratio (lower is faster), a speed-up x (higher is
// faster) or ns. Every round runs every case's two sides back to back, the
// one first that went second the round before, each in batches of at least
// --batch-ms; a figure comes from each side's fastest batch of all rounds,
// the median of the rounds' own figures beside it (far apart: the machine
// was too noisy). Sides that run the same work take the best of them all.
// The goals are bench/goals.txt's, built in.
//
// A case is a row of Cases() below: a name, what it measures, and its two
// sides, each a function that runs its work once and the samples it does.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <cpuid.h>
#endif

#include "baselines.hpp"
#include "cosine.hpp"
#include "loaded_library.hpp"
#include "reference_vectors.hpp"
#include "vossfilters.h"
#include "vossfilters_stream.h"

namespace {

const char* const kGoals =
#include "goals_text.inc"
    ;

volatile double gKept;  // what a timed loop computes, kept observable

constexpr std::int32_t kPeriod = 20;
constexpr std::int32_t kSeries = 64, kCount = 10000;  // the universe: 64 walks of 10^4

struct Api {
    decltype(&::WideBandPassFilter) wide = nullptr;
    decltype(&::Voss) voss = nullptr;
    decltype(&::VossFiltersRunCalls) runCalls = nullptr;
    decltype(&::VossFiltersRunStrided) runStrided = nullptr;
    decltype(&::VossFiltersRunStridedTyped) runStridedTyped = nullptr;
    decltype(&::VossFiltersRunGrouped) runGrouped = nullptr;
    decltype(&::VossFiltersWideBandPassStreamCreate) createBandPass = nullptr;
    decltype(&::VossFiltersVossStreamCreate) createVoss = nullptr;
    decltype(&::VossFiltersStreamDestroy) destroy = nullptr;
    decltype(&::VossFiltersStreamUpdate) update = nullptr;
    decltype(&::VossFiltersStreamUpdateMany) updateMany = nullptr;
};

template <typename T>
bool Find(loaded_library::Handle library, const char* name, T& function) {
    function = library ? loaded_library::Find<T>(library, name) : nullptr;
    if (!function) std::fprintf(stderr, "%s not found\n", name);
    return function != nullptr;
}

bool Load(const std::string& main, const std::string& stream, Api& a) {
    const loaded_library::Handle m = loaded_library::Open(main), s = loaded_library::Open(stream);
    if (!m || !s) std::fprintf(stderr, "cannot load %s or %s\n", main.c_str(), stream.c_str());
    return Find(m, "WideBandPassFilter", a.wide) && Find(m, "Voss", a.voss) &&
           Find(s, "VossFiltersRunCalls", a.runCalls) && Find(s, "VossFiltersRunStrided", a.runStrided) &&
           Find(s, "VossFiltersRunStridedTyped", a.runStridedTyped) &&
           Find(s, "VossFiltersRunGrouped", a.runGrouped) &&
           Find(s, "VossFiltersWideBandPassStreamCreate", a.createBandPass) &&
           Find(s, "VossFiltersVossStreamCreate", a.createVoss) && Find(s, "VossFiltersStreamDestroy", a.destroy) &&
           Find(s, "VossFiltersStreamUpdate", a.update) && Find(s, "VossFiltersStreamUpdateMany", a.updateMany);
}

const char* BuildName() {
#if defined(_WIN64)
    return "win64";
#elif defined(_WIN32)
    return "win32";
#elif defined(__linux__) && defined(__x86_64__)
    return "linux-x86_64";
#elif defined(__linux__) && defined(__i386__)
    return "linux-i386";
#else
    return "other";
#endif
}

std::string CpuName() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    unsigned r[12] = {};
    if (__get_cpuid_max(0x80000000u, nullptr) < 0x80000004u) return {};
    for (unsigned k = 0; k < 3; ++k) __get_cpuid(0x80000002u + k, &r[4 * k], &r[4 * k + 1], &r[4 * k + 2], &r[4 * k + 3]);
    char brand[sizeof r + 1] = {};
    std::memcpy(brand, r, sizeof r);
    std::string name = brand;
    const auto first = name.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of(' ') - first + 1);
#else
    return {};
#endif
}

// Wine says so through an export of its ntdll; Windows has none.
std::string WineVersion() {
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    using VersionFn = const char*(__cdecl*)();
    const auto version = ntdll ? loaded_library::Find<VersionFn>(ntdll, "wine_get_version") : nullptr;
    return version ? version() : std::string();
#else
    return {};
#endif
}

// What the run is, for the goals' WHERE: the one-series path the library
// takes, the lanes' path, the processor's word size.
std::vector<std::string> Context() {
    std::vector<std::string> tokens;
#if !defined(VOSSFILTERS_NO_AVX) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    const bool avx = __builtin_cpu_supports("avx"), avx512 = __builtin_cpu_supports("avx512f");
#else
    const bool avx = false, avx512 = false;
#endif
    tokens.push_back(avx ? "avx" : "sse2");
    tokens.push_back(avx512 ? "lanes-avx512" : avx ? "lanes-avx" : "lanes-sse2");
#if defined(__x86_64__) || defined(_M_X64)
    tokens.push_back("x86-64");
#elif defined(__i386__) || defined(_M_IX86)
    tokens.push_back("x86-32");
#endif
    return tokens;
}

// Floats starting `offset` bytes past a 4096-byte boundary, so that the
// figures do not move with where the heap puts a block.
struct Placed {
    std::vector<float> storage;
    float* data;
    Placed(const std::vector<float>& values, std::size_t offset) : storage(values.size() + (4096 + offset) / 4) {
        const auto at = reinterpret_cast<std::uintptr_t>(storage.data());
        data = storage.data() + (((at + 4095) & ~std::uintptr_t{4095}) + offset - at) / 4;
        std::copy(values.begin(), values.end(), data);
    }
};

using Work = std::function<bool()>;  // runs once; false: a call failed

struct Side {
    Work run;
    double samples = 0.0;  // per run: series-samples, updates or pairs of cosines
    std::string key;       // sides of one key do the same work and take the best time of them all
    Side(Work w = {}, double n = 0.0, std::string k = {}) : run(std::move(w)), samples(n), key(std::move(k)) {}
};

enum class Measure { kRatio, kSpeedup, kNs };

struct Case {
    Case(std::string n, Measure m, Side own, Side against)
        : name(std::move(n)), measure(m), side{std::move(own), std::move(against)} {}
    std::string name;
    Measure measure;
    Side side[2];  // the case's work, and what it is measured against (none for kNs)
    long calls[2] = {1, 1};
    double best[2] = {HUGE_VAL, HUGE_VAL};  // seconds a run
    std::vector<double> rounds;

    double Figure(double own, double against) const {
        const double a = own / side[0].samples;
        if (measure == Measure::kNs) return a * 1e9;
        const double b = against / side[1].samples;
        return measure == Measure::kRatio ? a / b : b / a;
    }
    double Figure() const { return Figure(best[0], best[1]); }
    bool HigherIsFaster() const { return measure == Measure::kSpeedup; }
};

// A batch of calls for VossFiltersRunCalls, each with an output of its own,
// and the same calls one by one through the one-series entry points.
struct Batch {
    std::vector<std::vector<float>> inputs, outputs;
    std::vector<VossFiltersCall> calls;
    double samples = 0.0;
};

std::shared_ptr<Batch> MakeBatch(std::vector<std::vector<float>> inputs, const std::vector<std::int32_t>& periods,
                                 std::int32_t predict) {
    auto b = std::make_shared<Batch>();
    b->inputs = std::move(inputs);
    for (std::size_t k = 0; k < periods.size(); ++k) {
        const std::vector<float>& input = b->inputs[std::min(k, b->inputs.size() - 1)];
        b->outputs.emplace_back(input.size());
        VossFiltersCall c{};
        c.input = input.data();
        c.output = b->outputs.back().data();
        c.kind = predict < 0 ? VOSSFILTERS_STREAM_WIDE_BAND_PASS : VOSSFILTERS_STREAM_VOSS;
        c.period = periods[k];
        c.predict = std::max(predict, 0);
        c.count = static_cast<std::int32_t>(input.size());
        b->calls.push_back(c);
        b->samples += static_cast<double>(input.size());
    }
    return b;
}

// Series k a walk of its own (seed 20 + k) of counts[k] samples, period 20.
std::shared_ptr<Batch> Universe(std::int32_t predict, const std::vector<std::int32_t>& counts) {
    std::vector<std::vector<float>> inputs;
    for (std::size_t k = 0; k < counts.size(); ++k) inputs.push_back(baseline::RandomWalk(counts[k], 20u + unsigned(k)));
    return MakeBatch(std::move(inputs), std::vector<std::int32_t>(counts.size(), kPeriod), predict);
}

// 64 counts from 10^3 to 10^5, evenly spaced in their logarithm, long and
// short in a fixed shuffled order.
std::vector<std::int32_t> SpreadCounts() {
    std::vector<std::int32_t> counts(kSeries);
    for (std::int32_t k = 0; k < kSeries; ++k) {
        counts[std::size_t((k * 37) % kSeries)] = std::int32_t(std::lround(1000.0 * std::pow(100.0, k / 63.0)));
    }
    return counts;
}

Side RunCalls(const Api& api, const std::shared_ptr<Batch>& b, std::string key) {
    return {[&api, b] { return api.runCalls(b->calls.data(), std::int32_t(b->calls.size())) == VOSSFILTERS_STREAM_OK; },
            b->samples, std::move(key)};
}

Side Singly(const Api& api, const std::shared_ptr<Batch>& b, std::string key) {
    return {[&api, b] {
                for (const VossFiltersCall& c : b->calls) {
                    if (c.kind == VOSSFILTERS_STREAM_WIDE_BAND_PASS) {
                        api.wide(c.input, c.period, c.count, c.output);
                    } else {
                        api.voss(c.input, c.period, c.predict, c.count, c.output);
                    }
                }
                return true;
            },
            b->samples, std::move(key)};
}

std::string Kind(std::int32_t predict) {
    return predict < 0 ? "WideBandPassFilter" : "Voss/" + std::to_string(predict);
}

class Table {
public:
    explicit Table(const std::regex& filter) : filter_(filter) {}
    bool Want(const std::string& name) const { return std::regex_search(name, filter_); }
    void Add(std::string name, Measure measure, Side own, Side against = {}) {
        if (!Want(name)) return;
        cases_.emplace_back(std::move(name), measure, std::move(own), std::move(against));
    }
    std::vector<Case>& cases() { return cases_; }

private:
    std::regex filter_;
    std::vector<Case> cases_;
};

// The cases, one row each.
void Cases(const Api& api, Table& t) {
    const std::int32_t predicts[] = {1, 3, 10, 30};
    const std::int32_t kinds[] = {-1, 1, 3, 10, 30};

    // One series against the floor, on one walk: the input at the start of a
    // page, each output 1 KB into a page of its own.
    const std::vector<float> walk = baseline::RandomWalk(1000000);
    const auto in = std::make_shared<Placed>(walk, 0);
    const auto out = std::make_shared<Placed>(walk, 1024), floorOut = std::make_shared<Placed>(walk, 1024);
    const auto values = std::make_shared<std::vector<double>>(walk.begin(), walk.end());
    for (const std::int32_t n : {1000, 10000, 100000, 1000000}) {
        const Side floor{[=] { return baseline::FloorBandPass(in->data, kPeriod, n, floorOut->data), true; }, double(n),
                         "floor/" + std::to_string(n)};
        t.Add("WideBandPassFilter/" + std::to_string(n), Measure::kRatio,
              {[=, &api] { return api.wide(in->data, kPeriod, n, out->data), true; }, double(n)}, floor);
        for (const std::int32_t p : predicts) {
            t.Add("Voss/" + std::to_string(p) + "/" + std::to_string(n), Measure::kRatio,
                  {[=, &api] { return api.voss(in->data, kPeriod, p, n, out->data), true; }, double(n)}, floor);
        }
        if (n != 100000) continue;
        // The Voss sums' terms alone: at predict 1 and 3 formed index by
        // index beside the band-pass chain (the predictor's own chain taken
        // out), at 10 and 30 in blocks of SSE2 or AVX registers.
        for (const std::int32_t p : {1, 3}) {
            t.Add("Terms/" + std::to_string(p) + "/beside-band-pass/100000", Measure::kRatio,
                  {[=] { return baseline::TermsBesideBandPass(in->data, values->data(), kPeriod, p, n, out->data); },
                   double(n)},
                  floor);
        }
        for (const std::int32_t p : {10, 30}) {
            t.Add("Terms/" + std::to_string(p) + "/sse2/100000", Measure::kRatio,
                  {[=] { return baseline::TermsSse2(values->data(), p, n, out->data); }, double(n)}, floor);
            if (baseline::TermsAvx(values->data(), p, 1000, out->data)) {
                t.Add("Terms/" + std::to_string(p) + "/avx/100000", Measure::kRatio,
                      {[=] { return baseline::TermsAvx(values->data(), p, n, out->data); }, double(n)}, floor);
            }
        }
    }

    // Many series: a universe of 64 walks of 10^4 (period 20), spread counts,
    // one series alone, a sweep of periods 5 to 100 on one walk of 10^5.
    std::map<std::int32_t, std::shared_ptr<Batch>> universes;
    for (const std::int32_t p : kinds) {
        const std::string kind = Kind(p);
        const std::string singly = "singly/" + kind + "/64x10000", batched = "many/" + kind + "/64x10000";
        const auto u = universes[p] = Universe(p, std::vector<std::int32_t>(kSeries, kCount));
        t.Add("Many/" + kind + "/64x10000", Measure::kSpeedup, RunCalls(api, u, batched), Singly(api, u, singly));
        if (t.Want("Sweep/" + kind + "/96x100000")) {
            std::vector<std::int32_t> periods;
            for (std::int32_t q = 5; q <= 100; ++q) periods.push_back(q);
            const auto s = MakeBatch({baseline::RandomWalk(100000)}, periods, p);
            t.Add("Sweep/" + kind + "/96x100000", Measure::kSpeedup, RunCalls(api, s, ""), Singly(api, s, ""));
        }
        if (t.Want("Spread/" + kind + "/64")) {
            t.Add("Spread/" + kind + "/64", Measure::kSpeedup, RunCalls(api, Universe(p, SpreadCounts()), ""),
                  RunCalls(api, u, batched));
        }
        const auto one = Universe(p, {10000});
        t.Add("One/" + kind + "/10000", Measure::kRatio, RunCalls(api, one, ""), Singly(api, one, ""));

        // One (time, series) array of the universe, floats or doubles:
        // time-major (series stride 1) or series-major (time stride 1).
        for (const bool doubles : {false, true}) {
            for (const bool timeMajor : {true, false}) {
                const std::string name = "Strided/" + kind + "/64x10000/" + (timeMajor ? "time-major" : "series-major") +
                                         (doubles ? "/float64" : "");
                if (!t.Want(name)) continue;
                const std::ptrdiff_t ts = timeMajor ? kSeries : 1, ss = timeMajor ? 1 : kCount;
                const std::size_t size = std::size_t(kSeries) * kCount;
                auto f = std::make_shared<std::vector<float>>(doubles ? 0 : 2 * size);
                auto d = std::make_shared<std::vector<double>>(doubles ? 2 * size : 0);
                for (std::int32_t s = 0; s < kSeries; ++s) {
                    for (std::int32_t i = 0; i < kCount; ++i) {
                        const float x = u->inputs[std::size_t(s)][std::size_t(i)];
                        if (doubles) (*d)[std::size_t(i * ts + s * ss)] = x; else (*f)[std::size_t(i * ts + s * ss)] = x;
                    }
                }
                const std::int32_t code = p < 0 ? VOSSFILTERS_STREAM_WIDE_BAND_PASS : VOSSFILTERS_STREAM_VOSS;
                const std::int32_t pr = std::max(p, 0);
                Work run = doubles ? Work([&api, d, code, pr, ts, ss, size] {
                    return api.runStridedTyped(VOSSFILTERS_FLOAT64, code, kPeriod, pr, kCount, kSeries, d->data(), ts, ss,
                                               d->data() + size, ts, ss) == VOSSFILTERS_STREAM_OK;
                })
                                   : Work([&api, f, code, pr, ts, ss, size] {
                    return api.runStrided(code, kPeriod, pr, kCount, kSeries, f->data(), ts, ss, f->data() + size, ts,
                                          ss) == VOSSFILTERS_STREAM_OK;
                });
                t.Add(name, Measure::kSpeedup, {run, double(size)}, Singly(api, u, singly));
            }
        }
    }

    // Long tables of 10^6 rows of doubles, one symbol's walk per group, by
    // group (sorted by symbol, or by time: the symbols interleaved), against
    // the same values' 2-D call (series-major); by time, with a gather of
    // the values into symbol order and a scatter back, through an index of
    // 64-bit row numbers as a caller would write it.
    for (const std::int32_t p : {-1, 1}) {
        const std::int32_t code = p < 0 ? VOSSFILTERS_STREAM_WIDE_BAND_PASS : VOSSFILTERS_STREAM_VOSS;
        const std::int32_t pr = std::max(p, 0);
        for (const auto& [symbols, bars] : {std::pair<std::int32_t, std::int32_t>{200, 5000}, {2000, 500}, {20000, 50}}) {
            const std::string shape = Kind(p) + "/" + std::to_string(symbols) + "x" + std::to_string(bars);
            const std::string sortedName = "Grouped/" + shape + "/sorted", byTimeName = "Grouped/" + shape + "/by-time";
            if (!t.Want(sortedName) && !t.Want(byTimeName)) continue;
            const std::size_t rows = std::size_t(symbols) * std::size_t(bars);
            // series[s * bars + i]: symbol s's bar i.
            auto series = std::make_shared<std::vector<double>>(rows);
            for (std::int32_t k = 0; k < symbols; ++k) {
                const std::vector<float> w = baseline::RandomWalk(std::size_t(bars), 20u + unsigned(k));
                for (std::int32_t i = 0; i < bars; ++i) (*series)[std::size_t(k) * bars + i] = double(w[std::size_t(i)]) + 1e-9;
            }
            auto result = std::make_shared<std::vector<double>>(rows), scratch = std::make_shared<std::vector<double>>(rows);
            const Work twoD = [&api, series, result, code, pr, symbols, bars] {
                return api.runStridedTyped(VOSSFILTERS_FLOAT64, code, kPeriod, pr, bars, symbols, series->data(), 1, bars,
                                           result->data(), 1, bars) == VOSSFILTERS_STREAM_OK;
            };
            const auto grouped = [&api, code, pr, result](std::shared_ptr<std::vector<std::int32_t>> codes,
                                                        std::shared_ptr<std::vector<double>> table, std::int32_t groups) {
                return Work([&api, code, pr, result, codes, table, groups] {
                    VossFiltersGroups g{};
                    g.rows = std::int64_t(codes->size());
                    g.codes = codes->data();
                    g.groups = groups;
                    g.endGroup = groups;
                    g.values = VOSSFILTERS_FLOAT64;
                    g.columns = 1;
                    g.input = table->data();
                    g.inputRowStride = 1;
                    g.output = result->data();
                    g.outputRowStride = 1;
                    const std::int32_t period = kPeriod;
                    return api.runGrouped(&g, code, &period, &pr, 1) == VOSSFILTERS_STREAM_OK;
                });
            };
            auto sortedCodes = std::make_shared<std::vector<std::int32_t>>(rows);
            for (std::size_t r = 0; r < rows; ++r) (*sortedCodes)[r] = std::int32_t(r / std::size_t(bars));
            t.Add(sortedName, Measure::kRatio, {grouped(sortedCodes, series, symbols), double(rows)},
                  {twoD, double(rows), "2-D/" + shape});
            if (!t.Want(byTimeName)) continue;
            // Row i * symbols + s: symbol s's bar i; order[s * bars + i] that row.
            auto byTime = std::make_shared<std::vector<double>>(rows);
            auto timeCodes = std::make_shared<std::vector<std::int32_t>>(rows);
            auto order = std::make_shared<std::vector<std::int64_t>>(rows);
            for (std::int32_t k = 0; k < symbols; ++k) {
                for (std::int32_t i = 0; i < bars; ++i) {
                    const std::size_t row = std::size_t(i) * symbols + k, at = std::size_t(k) * bars + i;
                    (*byTime)[row] = (*series)[at];
                    (*timeCodes)[row] = k;
                    (*order)[at] = std::int64_t(row);
                }
            }
            auto gathered = std::make_shared<std::vector<double>>(rows), back = std::make_shared<std::vector<double>>(rows);
            const Work gatherScatter = [&api, byTime, order, gathered, scratch, back, code, pr, symbols, bars, rows] {
                for (std::size_t i = 0; i < rows; ++i) (*gathered)[i] = (*byTime)[std::size_t((*order)[i])];
                const bool ran = api.runStridedTyped(VOSSFILTERS_FLOAT64, code, kPeriod, pr, bars, symbols, gathered->data(),
                                                     1, bars, scratch->data(), 1, bars) == VOSSFILTERS_STREAM_OK;
                for (std::size_t i = 0; i < rows; ++i) (*back)[std::size_t((*order)[i])] = (*scratch)[i];
                return ran;
            };
            t.Add(byTimeName, Measure::kRatio, {grouped(timeCodes, byTime, symbols), double(rows)},
                  {gatherScatter, double(rows), "2-D-gathered/" + shape});
            // By time with a bar missing here and there (1 row in 100): the
            // counting sort's path, against a gather into each symbol's
            // series, their calls in one batch and a scatter back.
            const std::string gapsName = "Grouped/" + shape + "/by-time-gaps";
            if (!t.Want(gapsName)) continue;
            auto gapCodes = std::make_shared<std::vector<std::int32_t>>();
            auto gapTable = std::make_shared<std::vector<double>>();
            std::uint32_t state = 7;
            for (std::size_t row = 0; row < rows; ++row) {
                state = state * 1664525u + 1013904223u;
                if ((state >> 8) % 100 == 0) continue;
                gapCodes->push_back((*timeCodes)[row]);
                gapTable->push_back((*byTime)[row]);
            }
            const std::size_t kept = gapCodes->size();
            auto gapOrder = std::make_shared<std::vector<std::int64_t>>(kept);
            std::vector<std::size_t> offset(std::size_t(symbols) + 1, 0);
            for (const std::int32_t c : *gapCodes) ++offset[std::size_t(c) + 1];
            for (std::int32_t k = 0; k < symbols; ++k) offset[std::size_t(k) + 1] += offset[std::size_t(k)];
            std::vector<std::size_t> cursor(offset.begin(), offset.end() - 1);
            for (std::size_t row = 0; row < kept; ++row) (*gapOrder)[cursor[std::size_t((*gapCodes)[row])]++] = std::int64_t(row);
            auto gapCalls = std::make_shared<std::vector<VossFiltersCall>>();
            for (std::int32_t k = 0; k < symbols; ++k) {
                VossFiltersCall c{};
                c.input = reinterpret_cast<const float*>(gathered->data() + offset[std::size_t(k)]);
                c.output = reinterpret_cast<float*>(scratch->data() + offset[std::size_t(k)]);
                c.kind = code;
                c.period = kPeriod;
                c.predict = pr;
                c.count = std::int32_t(offset[std::size_t(k) + 1] - offset[std::size_t(k)]);
                c.values = VOSSFILTERS_FLOAT64;
                gapCalls->push_back(c);
            }
            const Work gapReference = [&api, gapTable, gapOrder, gathered, scratch, back, gapCalls, kept] {
                for (std::size_t i = 0; i < kept; ++i) (*gathered)[i] = (*gapTable)[std::size_t((*gapOrder)[i])];
                const bool ran = api.runCalls(gapCalls->data(), std::int32_t(gapCalls->size())) == VOSSFILTERS_STREAM_OK;
                for (std::size_t i = 0; i < kept; ++i) (*back)[std::size_t((*gapOrder)[i])] = (*scratch)[i];
                return ran;
            };
            t.Add(gapsName, Measure::kRatio, {grouped(gapCodes, gapTable, symbols), double(kept)},
                  {gapReference, double(kept), "gathered-calls/" + shape});
        }
    }

    // The lane floors of each path the library's lanes may take, 1 to 8
    // vectors, on the universe laid out in groups of lanes (the last group
    // filled up with the first series again), against the calls one by one.
    const std::vector<std::string> context = Context();
    const int widest = context[1] == "lanes-avx512" ? 8 : context[1] == "lanes-avx" ? 4 : 2;
    static baseline::LaneCoefficients coefficients;
    baseline::FillLaneCoefficients(kPeriod, coefficients);
    const auto floorOutput = std::make_shared<std::vector<float>>();
    const std::pair<int, const char*> paths[] = {{2, "sse2"}, {4, "avx"}, {8, "avx512"}};
    // Each in both forms: the inputs read again at each index (PATH), and
    // carried in registers (PATH-carried).
    for (const auto& [width, path] : paths) {
        if (width > widest || !baseline::LaneFloorRuns(width)) continue;
        for (const bool carried : {false, true})
        for (const std::int32_t p : {-1, 1}) {
            for (int v = 1; v <= baseline::kMaxVectors; ++v) {
                const std::string name = std::string("LaneFloor/") + path + (carried ? "-carried/" : "/") + Kind(p) + "/" +
                                         std::to_string(v) + "/64x10000";
                if (!t.Want(name)) continue;
                const int lanes = width * v, groups = (kSeries + lanes - 1) / lanes;
                auto x = std::make_shared<std::vector<float>>(std::size_t(groups) * lanes * kCount);
                for (std::int32_t s = 0; s < groups * lanes; ++s) {
                    const std::vector<float>& series = universes[-1]->inputs[std::size_t(s % kSeries)];
                    const std::size_t base = std::size_t(s / lanes) * kCount * lanes + std::size_t(s % lanes);
                    for (std::int32_t i = 0; i < kCount; ++i) (*x)[base + std::size_t(i) * lanes] = series[std::size_t(i)];
                }
                if (floorOutput->size() < x->size()) floorOutput->resize(x->size());
                using baseline::LaneFloorKind;
                const LaneFloorKind kind = p < 0 ? (carried ? LaneFloorKind::kBandPassCarried : LaneFloorKind::kBandPass)
                                                 : (carried ? LaneFloorKind::kVoss1Carried : LaneFloorKind::kVoss1);
                const Work run = [x, floorOutput, kind, width, v, lanes, groups] {
                    bool ran = true;
                    for (std::int32_t g = 0; g < groups; ++g) {
                        const std::size_t at = std::size_t(g) * kCount * lanes;
                        ran = baseline::LaneFloor(kind, width, v, x->data() + at, kCount, coefficients,
                                                  floorOutput->data() + at) && ran;
                    }
                    return ran;
                };
                t.Add(name, Measure::kSpeedup, {run, double(x->size())},
                      Singly(api, universes[p], "singly/" + Kind(p) + "/64x10000"));
            }
        }
    }

    // Streams fed the walk's first 10^5 values in blocks, or value by value,
    // against the batch call over the same values.
    constexpr std::int32_t n = 100000;
    for (const std::int32_t p : {-1, 1, 2, 3, 10, 30}) {
        const std::string kind = Kind(p);
        const auto open = [&api, p] {
            VossFiltersStream* s = nullptr;
            const auto status = p < 0 ? api.createBandPass(kPeriod, &s) : api.createVoss(kPeriod, p, &s);
            return status == VOSSFILTERS_STREAM_OK ? s : nullptr;
        };
        const Side batch{[=, &api] {
                             if (p < 0) api.wide(in->data, kPeriod, n, out->data);
                             else api.voss(in->data, kPeriod, p, n, out->data);
                             return true;
                         },
                         double(n), "batch/" + kind};
        for (const std::int32_t block : {1000, 10000}) {
            t.Add("Stream/" + kind + "/blocks-of-" + std::to_string(block) + "/100000", Measure::kRatio,
                  {[=, &api] {
                       VossFiltersStream* s = open();
                       if (!s) return false;
                       for (std::int32_t at = 0; at < n; at += block) api.updateMany(s, in->data + at, block, out->data + at);
                       return api.destroy(s), true;
                   },
                   double(n)},
                  batch);
        }
        t.Add("Stream/" + kind + "/update/100000", Measure::kNs,
              {[=, &api] {
                   VossFiltersStream* s = open();
                   if (!s) return false;
                   for (std::int32_t i = 0; i < n; ++i) api.update(s, in->data[i], &out->data[i]);
                   return api.destroy(s), true;
               },
               double(n)});
    }

    // The two cosines of a call's coefficients, over 1024 periods from 2 to
    // 2,000,000: as the library takes them, as two calls, the long road
    // alone, and the C library's cos.
    auto angles = std::make_shared<std::vector<std::pair<double, double>>>();
    std::uint32_t state = 1;
    for (int k = 0; k < 1024; ++k) {
        state = state * 1664525u + 1013904223u;
        const double samples = 2.0 + state % 1999999u;
        angles->emplace_back((0.017453292519444445 * 360.0) / samples, ((0.017453292519444445 * 0.25) * 360.0) / samples);
    }
    const auto cosines = [angles](double (*pair)(double, double)) -> Side {
        return {[angles, pair] {
                    double sum = 0.0;
                    for (const auto& [a, b] : *angles) sum += pair(a, b);
                    gKept = sum;
                    return true;
                },
                double(angles->size())};
    };
    t.Add("Cosine/pair/1024", Measure::kNs, cosines([](double a, double b) {
              const vossfilters::CosinePair c = vossfilters::Cosines(a, b);
              return c.first + c.second;
          }));
    t.Add("Cosine/two-calls/1024", Measure::kNs,
          cosines([](double a, double b) { return vossfilters::Cosine(a) + vossfilters::Cosine(b); }));
    t.Add("Cosine/slow/1024", Measure::kNs,
          cosines([](double a, double b) { return vossfilters::CosineSlow(a) + vossfilters::CosineSlow(b); }));
    t.Add("Cosine/C-library/1024", Measure::kNs, cosines([](double a, double b) { return std::cos(a) + std::cos(b); }));
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

// A case's goal from bench/goals.txt, judged: "<= 1.05 met", or "" if none.
struct Verdict {
    std::string text;
    double figure = 0.0, limit = 0.0;
    int met = -1;  // -1: no goal, or not judged
};

Verdict Judge(const Case& c, const std::vector<Case>& cases, const std::vector<std::string>& context) {
    std::istringstream lines(kGoals);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string suite, pattern, op, over, limit;
        if (!(f >> suite >> pattern >> op >> over) || suite != "native" || !std::regex_match(c.name, std::regex(pattern))) {
            continue;
        }
        Verdict v;
        while (f >> limit) {
            const std::size_t colon = limit.find(':');
            std::istringstream where(limit.substr(0, colon));
            bool all = true;
            for (std::string token; std::getline(where, token, '+');) {
                all = all && (token == "any" || std::find(context.begin(), context.end(), token) != context.end());
            }
            if (all) {
                v.limit = std::atof(limit.c_str() + colon + 1);
                break;
            }
        }
        if (v.limit <= 0.0) return {};
        v.figure = c.Figure();
        char text[160];
        if (over != "-") {
            // Over the best figure of the cases OVER matches.
            const std::regex others(over);
            double best = 0.0;
            for (const Case& o : cases) {
                if (!std::regex_match(o.name, others)) continue;
                const double x = o.Figure();
                if (best == 0.0 || (o.HigherIsFaster() ? x > best : x < best)) best = x;
            }
            if (best <= 0.0) {
                std::snprintf(text, sizeof text, "%s %.2f of %s: not judged, none timed", op.c_str(), v.limit, over.c_str());
                return {text};
            }
            v.figure /= best;
        }
        v.met = op == "<=" ? v.figure <= v.limit : v.figure >= v.limit;
        std::snprintf(text, sizeof text, "%s %.2f%s: %s (%.2f)", op.c_str(), v.limit, over == "-" ? "" : " of the best",
                      v.met ? "met" : "NOT met", v.figure);
        v.text = text;
        return v;
    }
    return {};
}

std::string Json(const std::string& s) {
    std::string out = "\"";
    for (const char ch : s) {
        if (ch == '"' || ch == '\\') out += '\\';
        if (static_cast<unsigned char>(ch) >= 0x20) out += ch;
    }
    return out + "\"";
}

void Usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: vossfilters_host_timing [--rounds N] [--quick] [--batch-ms MS] [--filter REGEX] [--list]\n"
                 "                               [--library PATH] [--stream-library PATH] [--json PATH|-]\n"
                 "  --rounds N      rounds; each runs every case, both sides (default 15)\n"
                 "  --quick         3 rounds of short batches: a check that everything runs, not figures\n"
                 "  --batch-ms MS   shortest batch of each side, in milliseconds (default 2)\n"
                 "  --filter REGEX  only the cases whose name it finds, e.g. '^Voss/30/' or '^(Many|LaneFloor)/'\n"
                 "  --list          the cases' names, and what each figure is\n"
                 "  --library PATH, --stream-library PATH  the libraries to load (default: beside the program)\n"
                 "  --json PATH     also the results as JSON; '-': to standard output instead of the table\n");
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 15;
    double batchSeconds = 2e-3;
    bool quick = false, list = false;
    std::string filter, json;
    std::string library = reference_vectors::ProgramFolder() + VOSSFILTERS_LIBRARY_NAME;
    std::string streams = reference_vectors::ProgramFolder() + VOSSFILTERS_STREAM_LIBRARY_NAME;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        const bool more = k + 1 < argc;
        if (arg == "--quick") {
            rounds = 3, batchSeconds = 0.25e-3, quick = true;
        } else if (arg == "--list") {
            list = true;
        } else if (arg == "--rounds" && more) {
            rounds = std::max(1, std::atoi(argv[++k]));
        } else if (arg == "--batch-ms" && more) {
            batchSeconds = std::max(1e-6, std::atof(argv[++k]) * 1e-3);
        } else if (arg == "--filter" && more) {
            filter = argv[++k];
        } else if (arg == "--library" && more) {
            library = argv[++k];
        } else if (arg == "--stream-library" && more) {
            streams = argv[++k];
        } else if (arg == "--json" && more) {
            json = argv[++k];
        } else {
            Usage(arg == "--help" ? stdout : stderr);
            return arg == "--help" ? 0 : 2;
        }
    }
    Api api;
    if (!Load(library, streams, api)) return 1;
    std::regex pattern;
    try {
        pattern = std::regex(filter);
    } catch (const std::regex_error&) {
        std::fprintf(stderr, "bad --filter expression: %s\n", filter.c_str());
        return 2;
    }
    Table table(pattern);
    Cases(api, table);
    std::vector<Case>& cases = table.cases();
    if (cases.empty()) {
        std::fprintf(stderr, "no case matches --filter %s\n", filter.c_str());
        return 2;
    }
    const char* const measures[] = {"time over", "speed-up over", "ns"};
    if (list) {
        for (const Case& c : cases) {
            std::printf("%-56s %s %s\n", c.name.c_str(), measures[int(c.measure)],
                        c.measure == Measure::kNs ? "" : c.side[1].key.empty() ? "its own reference" : c.side[1].key.c_str());
        }
        return 0;
    }

    using Clock = std::chrono::steady_clock;
    bool failed = false;
    const auto time = [&](Side& s, long calls) {
        const auto start = Clock::now();
        for (long k = 0; k < calls; ++k) failed = !s.run() || failed;
        return std::chrono::duration<double>(Clock::now() - start).count() / double(calls);
    };
    const int sides = 2;
    for (Case& c : cases) {
        for (int s = 0; s < sides; ++s) {
            if (!c.side[s].run) continue;
            const double once = std::min(time(c.side[s], 1), time(c.side[s], 1));
            c.calls[s] = long(std::min(std::max(std::ceil(batchSeconds / std::max(once, 1e-9)), 1.0), 1e7));
        }
    }
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < cases.size(); ++k) {
            Case& c = cases[k];
            double t[2] = {0.0, 0.0};
            for (int step = 0; step < sides; ++step) {
                const int s = (round + int(k) + step) % 2;
                if (c.side[s].run) t[s] = time(c.side[s], c.calls[s]);
            }
            for (int s = 0; s < sides; ++s) c.best[s] = std::min(c.best[s], t[s]);
            c.rounds.push_back(c.Figure(t[0], t[1]));
        }
    }
    if (failed) {
        std::fprintf(stderr, "a call failed\n");
        return 1;
    }
    // Sides that do the same work take the best time of them all.
    std::map<std::string, double> fastest;
    for (const Case& c : cases) {
        for (int s = 0; s < sides; ++s) {
            if (c.side[s].key.empty()) continue;
            const auto [at, added] = fastest.try_emplace(c.side[s].key, c.best[s]);
            if (!added) at->second = std::min(at->second, c.best[s]);
        }
    }
    for (Case& c : cases) {
        for (int s = 0; s < sides; ++s) {
            if (!c.side[s].key.empty()) c.best[s] = fastest[c.side[s].key];
        }
    }

    const std::vector<std::string> context = Context();
    std::string where;
    for (const std::string& token : context) where += (where.empty() ? "" : " ") + token;
    const std::string cpu = CpuName(), wine = WineVersion();
    std::vector<Verdict> verdicts;
    for (const Case& c : cases) verdicts.push_back(Judge(c, cases, context));
    if (json != "-") {
        const char* smoke = quick ? "QUICK PASS, A SMOKE RUN, NOT A MEASUREMENT: " : "";
        std::printf("# %svossfilters host timing, %s build%s%s; %s\n", smoke, BuildName(), wine.empty() ? "" : " under Wine ",
                    wine.c_str(), where.c_str());
        std::printf("# cpu %s; %d rounds; library %s\n", cpu.c_str(), rounds, library.c_str());
        std::printf("# figure: time over the reference's (x), speed-up over it (x_single), or ns a sample\n");
        std::printf("%-56s %10s %10s %9s %9s  %s\n", "case", "ns/sample", "ref ns", "figure", "median", "goal");
        for (std::size_t k = 0; k < cases.size(); ++k) {
            const Case& c = cases[k];
            char ref[16] = "-";
            if (c.side[1].run) std::snprintf(ref, sizeof ref, "%.4f", c.best[1] * 1e9 / c.side[1].samples);
            std::printf("%-56s %10.4f %10s %9.3f %9.3f  %s%s\n", c.name.c_str(), c.best[0] * 1e9 / c.side[0].samples,
                        ref, c.Figure(), Median(c.rounds), verdicts[k].met >= 0 && quick ? "(smoke) " : "",
                        verdicts[k].text.c_str());
        }
        int judged = 0, met = 0;
        for (const Verdict& v : verdicts) judged += v.met >= 0, met += v.met > 0;
        std::printf("# %s%d of %d goals met\n", smoke, met, judged);
    }
    if (!json.empty()) {
        std::FILE* to = json == "-" ? stdout : std::fopen(json.c_str(), "w");
        if (!to) {
            std::fprintf(stderr, "cannot write %s\n", json.c_str());
            return 1;
        }
        std::fprintf(to, "{\"build\": %s, \"cpu\": %s, \"wine\": %s, \"library\": %s, \"rounds\": %d, \"quick\": %s,\n",
                     Json(BuildName()).c_str(), Json(cpu).c_str(), Json(wine).c_str(), Json(library).c_str(), rounds,
                     quick ? "true" : "false");
        std::fprintf(to, " \"context\": %s,\n \"cases\": [\n", Json(where).c_str());
        for (std::size_t k = 0; k < cases.size(); ++k) {
            const Case& c = cases[k];
            const Verdict& v = verdicts[k];
            std::fprintf(to, "  {\"name\": %s, \"measure\": \"%s\", \"ns_per_sample\": %.6g, \"reference_ns_per_sample\": %.6g, "
                         "\"figure\": %.6g, \"median_round_figure\": %.6g",
                         Json(c.name).c_str(), c.measure == Measure::kRatio ? "ratio" : c.measure == Measure::kSpeedup ? "x_single" : "ns",
                         c.best[0] * 1e9 / c.side[0].samples, c.side[1].run ? c.best[1] * 1e9 / c.side[1].samples : 0.0,
                         c.Figure(), Median(c.rounds));
            if (v.met >= 0) {
                std::fprintf(to, ", \"goal\": %.6g, \"goal_figure\": %.6g, \"goal_met\": %s", v.limit, v.figure,
                             v.met ? "true" : "false");
            }
            std::fprintf(to, "}%s\n", k + 1 < cases.size() ? "," : "");
        }
        std::fprintf(to, " ]}\n");
        if (to != stdout) std::fclose(to);
    }
    return 0;
}
