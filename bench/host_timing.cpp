// vossfilters_host_timing: both entry points timed against the floor, with the
// library loaded at run time as a host loads it (LoadLibrary / GetProcAddress
// on Windows, dlopen / dlsym elsewhere). Nothing here links the library, and
// nothing here needs Google Benchmark, so the same program serves the Linux
// .so and both Windows DLLs (run under Wine on a Linux machine).
//
// Method. The input is one random walk (seed 20, start 100, unit normal
// steps), period 20; a count of n uses its first n samples. Each case (an
// entry point with its predict, and a count) is timed in batches of calls; the
// floor (baseline::FloorBandPass, compiled into this program with the
// library's flags) is timed in batches of the same number of calls on the
// same input. Every round times every case, floor and entry point back to
// back, the one first that went second in the round before, so a neighbour
// loading the machine for a while slows both sides alike. A case's figures
// are the fastest batch of all rounds, per sample; its ratio is the entry
// point's best over the floor's best. The median of the rounds' own ratios
// (entry over floor in the same round) is printed beside it: far from the
// ratio, the machine was too noisy for the figures.
//
// Many calls at once. With the stream library beside it, the program also
// times VossFiltersRunCalls on the workloads of bench/many_workloads.hpp
// against the same build's batch calls, one per series (cases Many/...,
// Sweep/..., One/...), and 64 series of spread counts against 64 of one
// count (Spread/...), in the same rounds, each side in batches of at least
// the batch time of its own; a case's figure comes from the two sides' best
// batches, per call (speed-ups in series-samples per second, higher is better, except One/,
// a time ratio). Beside them, VossFiltersRunStrided on one array of the
// universe in either memory order (Strided/...) and the lane floors of each
// path the processor runs (LaneFloor/..., bench/lane_floor.cpp), each
// against the universe's calls one by one; the goals of the universe at the
// short orders are fractions of the run's band-pass lane floor
// (goals::kFloorGoals).
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#endif

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <cpuid.h>
#endif

#include "baselines.hpp"
#include "goals.hpp"
#include "many_workloads.hpp"
#include "vossfilters.h"
#include "vossfilters_stream.h"

namespace {

// The entry points' types, calling convention included, from the header.
using WideBandPassFn = decltype(&::WideBandPassFilter);
using VossFn = decltype(&::Voss);
using RunCallsFn = decltype(&::VossFiltersRunCalls);
using RunStridedFn = decltype(&::VossFiltersRunStrided);
using RunStridedTypedFn = decltype(&::VossFiltersRunStridedTyped);

constexpr std::int32_t kPeriod = 20;
const std::int32_t kCounts[] = {1000, 10000, 100000, 1000000};
const std::int32_t kPredicts[] = {1, 3, 10, 30};
// The count at which --terms times the weighted sums alone.
constexpr std::int32_t kTermsCount = 100000;

const char* BuildName() {
#if defined(_WIN64)
    return "win64";
#elif defined(_WIN32)
    return "win32";
#elif defined(__linux__) && defined(__x86_64__)
    return "linux-x86_64";
#elif defined(__linux__) && defined(__i386__)
    return "linux-i386";
#elif defined(__linux__)
    return "linux";
#else
    return "unknown";
#endif
}

// A monotonic clock in seconds: QueryPerformanceCounter on Windows, the
// steady clock elsewhere.
class Clock {
public:
#ifdef _WIN32
    Clock() {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        secondsPerTick_ = 1.0 / static_cast<double>(frequency.QuadPart);
    }
    double Now() const {
        LARGE_INTEGER ticks;
        QueryPerformanceCounter(&ticks);
        return static_cast<double>(ticks.QuadPart) * secondsPerTick_;
    }
    static const char* Name() { return "QueryPerformanceCounter"; }

private:
    double secondsPerTick_ = 0.0;
#else
    double Now() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    static const char* Name() { return "std::chrono::steady_clock"; }
#endif
};

// The loaded library and its two entry points, found by name.
class Library {
public:
    bool Load(const std::string& path, std::string& error) {
#ifdef _WIN32
        module_ = LoadLibraryA(path.c_str());
        if (!module_) {
            error = "LoadLibrary(\"" + path + "\") failed, error " + std::to_string(GetLastError());
            return false;
        }
        std::string loaded(4096, '\0');
        loaded.resize(GetModuleFileNameA(module_, &loaded[0], static_cast<DWORD>(loaded.size())));
        path_ = loaded.empty() ? path : loaded;
        wide_ = reinterpret_cast<WideBandPassFn>(reinterpret_cast<void (*)()>(GetProcAddress(module_, "WideBandPassFilter")));
        voss_ = reinterpret_cast<VossFn>(reinterpret_cast<void (*)()>(GetProcAddress(module_, "Voss")));
#else
        module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module_) {
            const char* why = dlerror();
            error = why ? why : ("dlopen(\"" + path + "\") failed");
            return false;
        }
        path_ = path;
        wide_ = reinterpret_cast<WideBandPassFn>(dlsym(module_, "WideBandPassFilter"));
        voss_ = reinterpret_cast<VossFn>(dlsym(module_, "Voss"));
#endif
        if (!wide_ || !voss_) {
            error = path_ + ": WideBandPassFilter or Voss not exported";
            return false;
        }
        return true;
    }
    ~Library() {
#ifdef _WIN32
        if (streams_) FreeLibrary(streams_);
        if (module_) FreeLibrary(module_);
#else
        if (streams_) dlclose(streams_);
        if (module_) dlclose(module_);
#endif
    }

    WideBandPassFn wide() const { return wide_; }
    VossFn voss() const { return voss_; }
    const std::string& path() const { return path_; }

    // The stream library's batch of calls, for the many-call cases.
    bool LoadStreams(const std::string& path, std::string& error) {
#ifdef _WIN32
        streams_ = LoadLibraryA(path.c_str());
        if (!streams_) {
            error = "LoadLibrary(\"" + path + "\") failed, error " + std::to_string(GetLastError());
            return false;
        }
        runCalls_ = reinterpret_cast<RunCallsFn>(reinterpret_cast<void (*)()>(GetProcAddress(streams_, "VossFiltersRunCalls")));
        runStrided_ = reinterpret_cast<RunStridedFn>(
            reinterpret_cast<void (*)()>(GetProcAddress(streams_, "VossFiltersRunStrided")));
        runStridedTyped_ = reinterpret_cast<RunStridedTypedFn>(
            reinterpret_cast<void (*)()>(GetProcAddress(streams_, "VossFiltersRunStridedTyped")));
#else
        streams_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!streams_) {
            const char* why = dlerror();
            error = why ? why : ("dlopen(\"" + path + "\") failed");
            return false;
        }
        runCalls_ = reinterpret_cast<RunCallsFn>(dlsym(streams_, "VossFiltersRunCalls"));
        runStrided_ = reinterpret_cast<RunStridedFn>(dlsym(streams_, "VossFiltersRunStrided"));
        runStridedTyped_ = reinterpret_cast<RunStridedTypedFn>(dlsym(streams_, "VossFiltersRunStridedTyped"));
#endif
        if (!runCalls_ || !runStrided_) {
            error = path + ": VossFiltersRunCalls or VossFiltersRunStrided not exported";
            return false;
        }
        return true;
    }
    RunCallsFn runCalls() const { return runCalls_; }
    RunStridedFn runStrided() const { return runStrided_; }
    // Null for a stream library older than the float64 calls.
    RunStridedTypedFn runStridedTyped() const { return runStridedTyped_; }

private:
#ifdef _WIN32
    HMODULE module_ = nullptr, streams_ = nullptr;
#else
    void* module_ = nullptr;
    void* streams_ = nullptr;
#endif
    WideBandPassFn wide_ = nullptr;
    VossFn voss_ = nullptr;
    RunCallsFn runCalls_ = nullptr;
    RunStridedFn runStrided_ = nullptr;
    RunStridedTypedFn runStridedTyped_ = nullptr;
    std::string path_;
};

// The library beside this program, as the build puts it.
std::string DefaultLibraryPath() {
#ifdef _WIN32
    // By file name: the loader's search starts in the program's folder.
    return "vossfilters.dll";
#else
    std::string self(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", &self[0], self.size());
    if (n <= 0) return "./libvossfilters.so";
    self.resize(static_cast<std::size_t>(n));
    return self.substr(0, self.rfind('/') + 1) + "libvossfilters.so";
#endif
}

// The stream library beside the main one: the same folder and naming.
std::string StreamLibraryPath(const std::string& library) {
#ifdef _WIN32
    const std::string name = "vossfilters_stream.dll";
    const std::size_t slash = library.find_last_of("\\/");
#else
    const std::string name = "libvossfilters_stream.so";
    const std::size_t slash = library.rfind('/');
#endif
    return slash == std::string::npos ? name : library.substr(0, slash + 1) + name;
}

// Wine says so through an export of its ntdll; Windows has none.
std::string WineVersion() {
#ifdef _WIN32
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    if (!ntdll) return {};
    using VersionFn = const char*(__cdecl*)();
    auto version = reinterpret_cast<VersionFn>(reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "wine_get_version")));
    return version ? version() : std::string();
#else
    return {};
#endif
}

// The processor's brand string, where cpuid gives one.
std::string CpuName() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    unsigned regs[12] = {};
    if (__get_cpuid_max(0x80000000u, nullptr) < 0x80000004u) return {};
    for (unsigned leaf = 0; leaf < 3; ++leaf) {
        __get_cpuid(0x80000002u + leaf, &regs[4 * leaf], &regs[4 * leaf + 1], &regs[4 * leaf + 2], &regs[4 * leaf + 3]);
    }
    char brand[sizeof regs + 1] = {};
    std::memcpy(brand, regs, sizeof regs);
    std::string name = brand;
    const auto first = name.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of(' ') - first + 1);
#else
    return {};
#endif
}

// What a case times beside the floor: an entry point of the library, or the
// Voss weighted sums' terms alone in one of the compiled-in loops (--terms).
enum class Subject { kEntryPoint, kTermsSse2, kTermsAvx, kTermsBesideBandPass };

struct Case {
    std::string name;       // WideBandPassFilter/COUNT, Voss/PREDICT/COUNT or Terms/PREDICT/SET/COUNT
    std::int32_t predict;   // -1 for WideBandPassFilter
    std::int32_t count;
    Subject subject = Subject::kEntryPoint;
    bool available = true;  // false: the terms loop cannot run here (no AVX)
    long calls = 1;         // per batch, floor and entry point alike
    double bestFloor = HUGE_VAL, bestEntry = HUGE_VAL;  // seconds per call
    std::vector<double> roundRatios;
};

struct Options {
    int rounds = 15;
    double batchSeconds = 2e-3;
    std::string filter;
    std::string library;
    std::string json;
    std::string streamLibrary;
    bool terms = false;
    bool quick = false;
    bool many = true;
};

void Usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: vossfilters_host_timing [--rounds N] [--quick] [--batch-ms MS] [--filter REGEX]\n"
                 "                               [--library PATH] [--stream-library PATH] [--no-many]\n"
                 "                               [--json PATH|-] [--terms]\n"
                 "  --rounds N      rounds; each times every case, floor and entry point (default 15)\n"
                 "  --quick         3 rounds of short batches: a check that everything runs, not figures\n"
                 "  --batch-ms MS   shortest floor batch, in milliseconds (default 2)\n"
                 "  --filter REGEX  only the cases whose name matches, e.g. 'Voss/30/' or '/1000$'\n"
                 "                  (names: WideBandPassFilter/COUNT, Voss/PREDICT/COUNT, and the\n"
                 "                  many-call cases Many/KIND/64x10000, Sweep/KIND/96x100000,\n"
                 "                  Spread/KIND/64, One/KIND/10000, Strided/KIND/64x10000/ORDER[/float64],\n"
                 "                  ORDER time-major or series-major, and the lane floors\n"
                 "                  LaneFloor/PATH[/carried]/KIND/V/64x10000, PATH sse2, avx or avx512,\n"
                 "                  V 1 to 8;\n"
                 "                  KIND WideBandPassFilter or Voss/PREDICT)\n"
                 "  --library PATH  the library to load (default: the one beside this program)\n"
                 "  --stream-library PATH  the stream library, for the many-call cases (default:\n"
                 "                  the one beside the library)\n"
                 "  --no-many       no many-call cases\n"
                 "  --json PATH     also write the results as JSON to PATH; '-' writes them to\n"
                 "                  standard output instead of the table\n"
                 "  --terms         also time the Voss weighted sums' terms alone at predict 10 and 30,\n"
                 "                  in SSE2 and AVX registers (Terms/PREDICT/SET/COUNT): how near the\n"
                 "                  floor a kernel of each instruction set can come; and at predict 1\n"
                 "                  and 3 index by index beside the band-pass chain, without the\n"
                 "                  predictor's own chain (Terms/PREDICT/beside-band-pass/COUNT)\n");
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        auto value = [&](const char*& out) {
            if (k + 1 >= argc) return false;
            out = argv[++k];
            return true;
        };
        const char* v = nullptr;
        if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            std::exit(0);
        } else if (arg == "--quick") {
            options.rounds = 3;
            options.batchSeconds = 0.25e-3;
            options.quick = true;
        } else if (arg == "--rounds" && value(v)) {
            char* end = nullptr;
            const long rounds = std::strtol(v, &end, 10);
            if (*end != '\0' || rounds < 1 || rounds > 100000) return false;
            options.rounds = static_cast<int>(rounds);
        } else if (arg == "--batch-ms" && value(v)) {
            char* end = nullptr;
            const double ms = std::strtod(v, &end);
            if (*end != '\0' || !(ms > 0.0) || ms > 60e3) return false;
            options.batchSeconds = ms * 1e-3;
        } else if (arg == "--filter" && value(v)) {
            options.filter = v;
        } else if (arg == "--library" && value(v)) {
            options.library = v;
        } else if (arg == "--stream-library" && value(v)) {
            options.streamLibrary = v;
        } else if (arg == "--no-many") {
            options.many = false;
        } else if (arg == "--json" && value(v)) {
            options.json = v;
        } else if (arg == "--terms") {
            options.terms = true;
        } else {
            return false;
        }
    }
    return true;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : 0.5 * (values[mid - 1] + values[mid]);
}

// `count` floats starting `offset` bytes past a 4096-byte boundary. The
// series' places within a page are fixed, so that the figures do not move with
// where the heap happens to put the blocks: with the heap's own places, the
// win32 build once timed the floor half again slower at count 10000 alone.
class PlacedSeries {
public:
    PlacedSeries(std::size_t count, std::size_t offset) : storage_(count + (4096 + offset) / sizeof(float)) {
        const auto address = reinterpret_cast<std::uintptr_t>(storage_.data());
        const std::uintptr_t page = (address + 4095) & ~static_cast<std::uintptr_t>(4095);
        data_ = storage_.data() + (page + offset - address) / sizeof(float);
    }
    float* data() { return data_; }
    const float* data() const { return data_; }
    float& operator[](std::size_t k) { return data_[k]; }

private:
    std::vector<float> storage_;
    float* data_;
};

class Timer {
public:
    // Input at the start of a page, each output 1 KB into its own: the entry
    // point and the floor see the same layout.
    Timer(const Library& library, const std::vector<float>& input)
        : library_(library),
          input_(input.size(), 0),
          entryOutput_(input.size(), 1024),
          floorOutput_(input.size(), 1024),
          values_(input.begin(), input.end()) {
        std::copy(input.begin(), input.end(), input_.data());
    }

    // Seconds per call of `calls` floor calls in a row.
    double Floor(const Case& c, long calls) {
        const double start = clock_.Now();
        for (long k = 0; k < calls; ++k) baseline::FloorBandPass(input_.data(), kPeriod, c.count, floorOutput_.data());
        const double end = clock_.Now();
        sink_ = floorOutput_[static_cast<std::size_t>(c.count) - 1];
        return (end - start) / static_cast<double>(calls);
    }
    // Seconds per call of `calls` entry point calls in a row.
    double Entry(Case& c, long calls) {
        const double start = clock_.Now();
        if (c.subject == Subject::kTermsBesideBandPass) {
            for (long k = 0; k < calls; ++k) {
                c.available = baseline::TermsBesideBandPass(input_.data(), values_.data(), kPeriod, c.predict, c.count,
                                                            entryOutput_.data());
            }
        } else if (c.subject != Subject::kEntryPoint) {
            const auto terms = c.subject == Subject::kTermsSse2 ? baseline::TermsSse2 : baseline::TermsAvx;
            for (long k = 0; k < calls; ++k) c.available = terms(values_.data(), c.predict, c.count, entryOutput_.data());
        } else if (c.predict < 0) {
            const WideBandPassFn wide = library_.wide();
            for (long k = 0; k < calls; ++k) wide(input_.data(), kPeriod, c.count, entryOutput_.data());
        } else {
            const VossFn voss = library_.voss();
            for (long k = 0; k < calls; ++k) voss(input_.data(), kPeriod, c.predict, c.count, entryOutput_.data());
        }
        const double end = clock_.Now();
        sink_ = entryOutput_[static_cast<std::size_t>(c.count) - 1];
        return (end - start) / static_cast<double>(calls);
    }

private:
    Clock clock_;
    const Library& library_;
    PlacedSeries input_, entryOutput_, floorOutput_;
    std::vector<double> values_;  // the input as doubles, for the terms loops
    volatile float sink_ = 0.0f;  // the last output of each batch, kept observable
};

// A many-call case: a batch run by VossFiltersRunCalls (Many, Sweep, One),
// against the same calls one by one through the batch entry points, or
// (Spread) against another batch; or one array of the universe run by
// VossFiltersRunStrided (Strided/ORDER), or a lane floor on the universe
// laid out for it (LaneFloor/PATH), each against the universe's calls one by
// one.
struct ManyCase {
    std::string name;   // TABLE/KIND/...
    std::string table;  // Many, Sweep, Spread, One, Strided/ORDER or LaneFloor/PATH
    std::int32_t predict;
    std::shared_ptr<many::Batch> batch, against;  // against null: batch's calls one by one
    // Strided and LaneFloor: what the case runs instead of the batch, and the
    // series-samples it does (a lane floor's groups of lanes are whole).
    std::function<bool()> subject;
    double subjectSamples = 0.0;
    bool floorCandidate = false;  // a band-pass lane floor of a path the library's lanes may take
    double floorGoal = 0.0;       // the lowest fraction of the band-pass lane floor; 0: none
    long calls = 1, againstCalls = 1;  // per batch, each side's
    double bestMany = HUGE_VAL, bestAgainst = HUGE_VAL;  // seconds per call
    std::vector<double> roundFigures;

    double Samples() const { return subject ? subjectSamples : batch->samples(); }
    bool HigherIsBetter() const { return table != "One"; }
    const char* FigureName() const {
        return table == "Spread" ? "x_equal" : table == "One" ? "x_call" : "x_single";
    }
    // From the times of one side each (seconds per call).
    double Figure(double manyTime, double againstTime) const {
        if (!(manyTime > 0.0) || !(againstTime > 0.0)) return 0.0;
        if (table == "One") return manyTime / againstTime;
        if (table == "Spread") return (batch->samples() / manyTime) / (against->samples() / againstTime);
        return (againstTime / batch->samples()) / (manyTime / Samples());
    }
    double Figure() const { return Figure(bestMany, bestAgainst); }
    // The goal of the figure itself, 0 where there is none (the cases judged
    // as a fraction of the lane floor have none).
    double Goal() const {
        if (table == "Spread") return goals::kSpreadShare;
        if (table == "One") return goals::kOneSeriesFactor;
        if (table != "Many" && table != "Sweep") return 0.0;
        if (table == "Many" && goals::FindFloorGoal(predict)) return 0.0;
        const goals::ManyGoal* g = goals::FindMany(predict);
        return g ? goals::ManyLimit(*g, goals::LanePath()) : 0.0;
    }
    bool Met() const { return HigherIsBetter() ? Figure() >= Goal() : Figure() <= Goal(); }
};

// The band-pass lane floor of the run: the highest x_single of the lane
// floors of the paths the library's lanes may take, each the best of its
// vector counts. 0 where none was timed.
double BandPassLaneFloor(const std::vector<ManyCase>& cases, const ManyCase** best = nullptr) {
    double floor = 0.0;
    for (const ManyCase& c : cases) {
        if (c.floorCandidate && c.Figure() > floor) {
            floor = c.Figure();
            if (best) *best = &c;
        }
    }
    return floor;
}

class ManyTimer {
public:
    explicit ManyTimer(const Library& library) : library_(library) {}

    // Seconds per call of `calls` runs of the case.
    double Many(ManyCase& c, long calls) {
        const RunCallsFn run = library_.runCalls();
        const double start = clock_.Now();
        if (c.subject) {
            for (long k = 0; k < calls; ++k) {
                if (!c.subject()) failed_ = true;
            }
        } else {
            for (long k = 0; k < calls; ++k) {
                if (run(c.batch->calls(), c.batch->size()) != VOSSFILTERS_STREAM_OK) failed_ = true;
            }
        }
        const double end = clock_.Now();
        sink_ = c.batch->last();
        return (end - start) / static_cast<double>(calls);
    }
    // Seconds per call of `calls` runs of what the case is measured against.
    double Against(ManyCase& c, long calls) {
        const double start = clock_.Now();
        if (c.against) {
            const RunCallsFn run = library_.runCalls();
            for (long k = 0; k < calls; ++k) {
                if (run(c.against->calls(), c.against->size()) != VOSSFILTERS_STREAM_OK) failed_ = true;
            }
        } else {
            for (long k = 0; k < calls; ++k) c.batch->RunSingly(library_.wide(), library_.voss());
        }
        const double end = clock_.Now();
        sink_ = c.against ? c.against->last() : c.batch->last();
        return (end - start) / static_cast<double>(calls);
    }
    bool failed() const { return failed_; }

private:
    Clock clock_;
    const Library& library_;
    bool failed_ = false;
    volatile float sink_ = 0.0f;
};

// The universe in a lane floor's layout: groups of `lanes` series, each group
// index by index and lane by lane; the last group filled up with the first
// series again, so that every group is whole.
struct LaneLayout {
    std::vector<float> x;
    std::int32_t groups = 0;
};

// The widest lanes the library beside the program may take: 2, 4 or 8 doubles.
int LibraryLaneWidth() {
    switch (goals::LanePath()) {
        case goals::ManyPath::kAvx512: return 8;
        case goals::ManyPath::kAvx: return 4;
        default: return 2;
    }
}

std::vector<ManyCase> ManyCases(const std::regex& filter, const Library& library) {
    std::vector<ManyCase> cases;
    const std::int32_t predicts[] = {-1, 1, 3, 10, 30};
    std::map<std::int32_t, std::shared_ptr<many::Batch>> universes;  // one per kind, shared by its cases
    const auto universe = [&](std::int32_t predict) {
        auto& u = universes[predict];
        if (!u) u = std::make_shared<many::Batch>(many::Universe(predict));
        return u;
    };
    auto add = [&](const std::string& table, std::int32_t predict, const std::string& size) -> ManyCase* {
        ManyCase c;
        c.name = table.rfind("Strided/", 0) == 0
                     ? "Strided/" + many::KindName(predict) + "/" + size + table.substr(7)
                     : table + "/" + many::KindName(predict) + "/" + size;
        c.table = table;
        c.predict = predict;
        if (!std::regex_search(c.name, filter)) return nullptr;
        if (table == "Many") {
            c.batch = universe(predict);
        } else if (table == "Sweep") {
            c.batch = std::make_shared<many::Batch>(many::Sweep(predict));
        } else if (table == "Spread") {
            c.batch = std::make_shared<many::Batch>(many::Universe(predict, many::SpreadCounts()));
            c.against = universe(predict);
        } else if (table == "One") {
            c.batch = std::make_shared<many::Batch>(std::vector<std::vector<float>>{baseline::RandomWalk(many::kOneCount)},
                                                    std::vector<std::int32_t>{many::kPeriod}, predict, true);
        } else {
            c.batch = universe(predict);
        }
        if (table == "Many" || table.rfind("Strided/", 0) == 0) {
            if (const goals::FloorGoal* g = goals::FindFloorGoal(predict)) {
                if (table.find("/float64") == std::string::npos) {
                    c.floorGoal = table == "Strided/time-major" ? g->seriesStride1 : g->apart;
                } else if (table == "Strided/series-major/float64") {
                    c.floorGoal = g->apart64;
                }
            }
        }
        cases.push_back(std::move(c));
        return &cases.back();
    };
    for (std::int32_t p : predicts) add("Many", p, "64x10000");
    for (std::int32_t p : predicts) add("Sweep", p, "96x100000");
    for (std::int32_t p : predicts) add("Spread", p, "64");
    for (std::int32_t p : predicts) add("One", p, "10000");

    // One (time, series) array of the universe: row-major (time stride 64,
    // series stride 1) or column-major (series stride 10^4).
    const std::int32_t n = many::kCount, m = many::kSeries;
    for (std::int32_t p : predicts) {
        for (const bool timeMajor : {true, false}) {
            ManyCase* c = add(timeMajor ? "Strided/time-major" : "Strided/series-major", p, "64x10000");
            if (!c) continue;
            const std::ptrdiff_t timeStride = timeMajor ? m : 1, seriesStride = timeMajor ? 1 : n;
            auto arrays = std::make_shared<std::vector<float>>(2 * static_cast<std::size_t>(n) * m);
            for (std::int32_t s = 0; s < m; ++s) {
                for (std::int32_t i = 0; i < n; ++i) (*arrays)[i * timeStride + s * seriesStride] = c->batch->calls()[s].input[i];
            }
            const std::int32_t kind = p < 0 ? VOSSFILTERS_STREAM_WIDE_BAND_PASS : VOSSFILTERS_STREAM_VOSS;
            const RunStridedFn strided = library.runStrided();
            c->subject = [arrays, strided, kind, p, n, m, timeStride, seriesStride] {
                const float* input = arrays->data();
                float* output = arrays->data() + static_cast<std::size_t>(n) * m;
                return strided(kind, many::kPeriod, p < 0 ? 0 : p, n, m, input, timeStride, seriesStride, output,
                               timeStride, seriesStride) == VOSSFILTERS_STREAM_OK;
            };
            c->subjectSamples = static_cast<double>(n) * m;
        }
    }
    // The same arrays as doubles in and out (VossFiltersRunStridedTyped),
    // against the same batch calls on floats: what a float64 caller pays.
    if (const RunStridedTypedFn typed = library.runStridedTyped()) {
        for (std::int32_t p : predicts) {
            for (const bool timeMajor : {true, false}) {
                ManyCase* c = add(timeMajor ? "Strided/time-major/float64" : "Strided/series-major/float64", p,
                                  "64x10000");
                if (!c) continue;
                const std::ptrdiff_t timeStride = timeMajor ? m : 1, seriesStride = timeMajor ? 1 : n;
                auto arrays = std::make_shared<std::vector<double>>(2 * static_cast<std::size_t>(n) * m);
                for (std::int32_t s = 0; s < m; ++s) {
                    for (std::int32_t i = 0; i < n; ++i) {
                        (*arrays)[i * timeStride + s * seriesStride] = c->batch->calls()[s].input[i];
                    }
                }
                const std::int32_t kind = p < 0 ? VOSSFILTERS_STREAM_WIDE_BAND_PASS : VOSSFILTERS_STREAM_VOSS;
                c->subject = [arrays, typed, kind, p, n, m, timeStride, seriesStride] {
                    const double* input = arrays->data();
                    double* output = arrays->data() + static_cast<std::size_t>(n) * m;
                    return typed(VOSSFILTERS_FLOAT64, kind, many::kPeriod, p < 0 ? 0 : p, n, m, input, timeStride,
                                 seriesStride, output, timeStride, seriesStride) == VOSSFILTERS_STREAM_OK;
                };
                c->subjectSamples = static_cast<double>(n) * m;
            }
        }
    }

    // The lane floors of each path the processor runs, 1 to 8 vectors, on
    // the universe's walks (the band-pass and predict 1 read the same ones).
    static const std::unique_ptr<baseline::LaneCoefficients> coefficients = [] {
        auto c = std::make_unique<baseline::LaneCoefficients>();
        baseline::FillLaneCoefficients(many::kPeriod, *c);
        return c;
    }();
    std::map<int, std::shared_ptr<LaneLayout>> layouts;  // by lanes
    auto output = std::make_shared<std::vector<float>>();
    const std::pair<int, const char*> paths[] = {{2, "sse2"}, {4, "avx"}, {8, "avx512"}};
    // Each in both forms: both inputs of a difference read again at each
    // index (LaneFloor/PATH), and carried in registers (LaneFloor/PATH/carried).
    for (const auto& [width, pathName] : paths) {
        if (!baseline::LaneFloorRuns(width)) continue;
        for (const bool carried : {false, true})
        for (const std::int32_t p : {-1, 1}) {
            for (int vectors = 1; vectors <= baseline::kMaxVectors; ++vectors) {
                ManyCase* c = add(std::string("LaneFloor/") + pathName + (carried ? "/carried" : ""), p,
                                  std::to_string(vectors) + "/64x10000");
                if (!c) continue;
                const int lanes = width * vectors;
                auto& layout = layouts[lanes];
                if (!layout) {
                    layout = std::make_shared<LaneLayout>();
                    layout->groups = (m + lanes - 1) / lanes;
                    layout->x.resize(static_cast<std::size_t>(layout->groups) * lanes * n);
                    many::Batch& walks = *universe(-1);
                    for (std::int32_t s = 0; s < layout->groups * lanes; ++s) {
                        const float* series = walks.calls()[s % m].input;
                        const std::size_t base = static_cast<std::size_t>(s / lanes) * n * lanes + s % lanes;
                        for (std::int32_t i = 0; i < n; ++i) layout->x[base + static_cast<std::size_t>(i) * lanes] = series[i];
                    }
                    if (output->size() < layout->x.size()) output->resize(layout->x.size());
                }
                using baseline::LaneFloorKind;
                const LaneFloorKind kind = p < 0 ? (carried ? LaneFloorKind::kBandPassCarried : LaneFloorKind::kBandPass)
                                                 : (carried ? LaneFloorKind::kVoss1Carried : LaneFloorKind::kVoss1);
                const baseline::LaneCoefficients* k = coefficients.get();
                const std::shared_ptr<LaneLayout> l = layout;
                c->subject = [l, output, k, kind, width, vectors, lanes, n] {
                    bool ran = true;
                    for (std::int32_t g = 0; g < l->groups; ++g) {
                        const std::size_t at = static_cast<std::size_t>(g) * n * lanes;
                        ran = baseline::LaneFloor(kind, width, vectors, l->x.data() + at, n, *k, output->data() + at) && ran;
                    }
                    return ran;
                };
                c->subjectSamples = static_cast<double>(layout->groups) * lanes * n;
                c->floorCandidate = p < 0 && width <= LibraryLaneWidth();
            }
        }
    }
    return cases;
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (char ch : text) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (static_cast<unsigned char>(ch) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(ch));
            out += escaped;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

// The ratio of the terms beside the band-pass chain at `predict`; 0 where
// they were not timed (--terms).
double TermsRatio(const std::vector<Case>& cases, std::int32_t predict) {
    for (const Case& c : cases) {
        if (c.subject == Subject::kTermsBesideBandPass && c.predict == predict && c.available) {
            return c.bestEntry / c.bestFloor;
        }
    }
    return 0.0;
}

// An entry point case's figure for its goal: its ratio to the floor, or for
// predict 1 and 3 that ratio over their terms' (0: the terms not timed).
double GoalFigure(const goals::Goal& goal, const Case& c, const std::vector<Case>& cases) {
    const double ratio = c.bestEntry / c.bestFloor;
    if (!goals::JudgedByTerms(goal) || goal.predict < 0) return ratio;
    const double terms = TermsRatio(cases, goal.predict);
    return terms > 0.0 ? ratio / terms : 0.0;
}

void WriteJson(std::FILE* to, const Options& options, const std::string& library, const std::string& wine,
               const std::vector<Case>& cases, const std::vector<ManyCase>& manyCases) {
    std::fprintf(to,
                 "{\"build\": %s, \"library\": %s, \"wine\": %s, \"cpu\": %s, \"clock\": %s, \"period\": %d, "
                 "\"rounds\": %d, \"avx_path\": %s,\n",
                 JsonString(BuildName()).c_str(), JsonString(library).c_str(), JsonString(wine).c_str(),
                 JsonString(CpuName()).c_str(), JsonString(Clock::Name()).c_str(), kPeriod, options.rounds,
                 goals::AvxPath() ? "true" : "false");
    std::fprintf(to, " \"results\": [\n");
    std::vector<const Case*> timed;  // without the terms loops this machine cannot run
    for (const Case& c : cases) {
        if (c.available) timed.push_back(&c);
    }
    for (std::size_t k = 0; k < timed.size(); ++k) {
        const Case& c = *timed[k];
        // An entry point's goal on the path its library takes, and whether it is met.
        std::string goal;
        if (const goals::Goal* g = c.subject == Subject::kEntryPoint ? goals::Find(c.predict) : nullptr) {
            const double limit = goals::Limit(*g, goals::AvxPath());
            const double figure = GoalFigure(*g, c, cases);
            char text[160];
            std::snprintf(text, sizeof text,
                          ", \"goal\": %.6g, \"goal_against\": \"%s\", \"goal_figure\": %.6g, \"goal_met\": %s",
                          limit, goals::Against(*g), figure,
                          figure > 0.0 ? (figure <= limit ? "true" : "false") : "null");
            goal = text;
        }
        std::fprintf(to,
                     "  {\"name\": %s, \"call\": \"%s\", \"predict\": %d, \"count\": %d, \"calls_per_batch\": %ld, "
                     "\"floor_ns_per_sample\": %.6g, \"entry_ns_per_sample\": %.6g, \"ratio\": %.6g, "
                     "\"median_round_ratio\": %.6g%s}%s\n",
                     JsonString(c.name).c_str(),
                     c.subject == Subject::kTermsSse2            ? "TermsSse2"
                     : c.subject == Subject::kTermsAvx           ? "TermsAvx"
                     : c.subject == Subject::kTermsBesideBandPass ? "TermsBesideBandPass"
                     : c.predict < 0                   ? "WideBandPassFilter"
                                                       : "Voss",
                     c.predict, c.count,
                     c.calls, c.bestFloor * 1e9 / c.count, c.bestEntry * 1e9 / c.count, c.bestEntry / c.bestFloor,
                     Median(c.roundRatios), goal.c_str(), k + 1 < timed.size() ? "," : "");
    }
    const double laneFloor = BandPassLaneFloor(manyCases);
    std::fprintf(to, " ],\n \"lane_path\": %s,\n \"lane_floor_x_single\": %.6g,\n \"many\": [\n",
                 JsonString(goals::ManyPathName(goals::LanePath())).c_str(), laneFloor);
    for (std::size_t k = 0; k < manyCases.size(); ++k) {
        const ManyCase& c = manyCases[k];
        const double samples = c.Samples();
        const double againstSamples = c.against ? c.against->samples() : c.batch->samples();
        std::string goal;
        if (c.Goal() > 0.0) {
            char text[96];
            std::snprintf(text, sizeof text, ", \"goal\": %.6g, \"goal_met\": %s", c.Goal(), c.Met() ? "true" : "false");
            goal = text;
        }
        if (c.floorGoal > 0.0 && laneFloor > 0.0) {
            const double fraction = c.Figure() / laneFloor;
            char text[128];
            std::snprintf(text, sizeof text, ", \"floor_fraction\": %.6g, \"floor_goal\": %.6g, \"floor_goal_met\": %s",
                          fraction, c.floorGoal, fraction >= c.floorGoal ? "true" : "false");
            goal += text;
        }
        if (c.floorCandidate) goal += ", \"floor_candidate\": true";
        std::fprintf(to,
                     "  {\"name\": %s, \"table\": \"%s\", \"predict\": %d, \"series_samples\": %.0f, "
                     "\"calls_per_batch\": %ld, \"against_ns_per_sample\": %.6g, \"many_ns_per_sample\": %.6g, "
                     "\"figure_name\": \"%s\", \"figure\": %.6g, \"median_round_figure\": %.6g%s}%s\n",
                     JsonString(c.name).c_str(), c.table.c_str(), c.predict, samples, c.calls,
                     c.bestAgainst * 1e9 / againstSamples, c.bestMany * 1e9 / samples, c.FigureName(), c.Figure(),
                     Median(c.roundFigures), goal.c_str(), k + 1 < manyCases.size() ? "," : "");
    }
    std::fprintf(to, " ]}\n");
}

void PrintTable(const Options& options, const std::string& library, const std::string& wine,
                const std::vector<Case>& cases, const std::vector<ManyCase>& manyCases) {
    const char* const smoke = options.quick ? "QUICK PASS, A SMOKE RUN, NOT A MEASUREMENT: " : "";
    std::printf("# vossfilters host timing: %s build%s%s\n", BuildName(), wine.empty() ? "" : ", under Wine ",
                wine.c_str());
    std::printf("# library %s\n", library.c_str());
    const std::string cpu = CpuName();
    if (!cpu.empty()) std::printf("# cpu %s\n", cpu.c_str());
    std::printf("# period %d, random walk; %d rounds, floor and entry point interleaved; clock %s\n", kPeriod,
                options.rounds, Clock::Name());
    std::printf("# ratio = best entry point batch / best floor batch; median = median of the rounds' own ratios\n");
    std::printf("%-26s %10s %8s %12s %12s %8s %8s\n", "case", "count", "calls", "floor ns/s", "entry ns/s", "ratio",
                "median");
    for (const Case& c : cases) {
        if (!c.available) {
            std::printf("%-26s %10d %8s  (no AVX here)\n", c.name.c_str(), c.count, "-");
            continue;
        }
        std::printf("%-26s %10d %8ld %12.3f %12.3f %8.2f %8.2f\n", c.name.c_str(), c.count, c.calls,
                    c.bestFloor * 1e9 / c.count, c.bestEntry * 1e9 / c.count, c.bestEntry / c.bestFloor,
                    Median(c.roundRatios));
    }

    // The ratios again, one row per count.
    std::printf("\n%s ratios to the floor\n%-10s", BuildName(), "count");
    const char* columns[] = {"WideBandPassFilter", "Voss/1", "Voss/3", "Voss/10", "Voss/30"};
    for (const char* column : columns) std::printf(" %18s", column);
    std::printf("\n");
    for (std::int32_t count : kCounts) {
        bool any = false;
        std::string row;
        char cell[32];
        for (int column = 0; column < 5; ++column) {
            const std::int32_t predict = column == 0 ? -1 : kPredicts[column - 1];
            const auto found = std::find_if(cases.begin(), cases.end(),
                                            [&](const Case& c) {
                                                return c.subject == Subject::kEntryPoint && c.count == count &&
                                                       c.predict == predict;
                                            });
            if (found == cases.end()) {
                std::snprintf(cell, sizeof cell, " %18s", "-");
            } else {
                any = true;
                std::snprintf(cell, sizeof cell, " %18.2f", found->bestEntry / found->bestFloor);
            }
            row += cell;
        }
        if (any) std::printf("%-10d%s\n", count, row.c_str());
    }

    // Each goal on the path this build's library takes, against the highest
    // figure of the counts timed.
    const bool avx = goals::AvxPath();
    std::printf("\n%s%s goals, %s (the highest figure of the counts timed)\n", smoke, BuildName(),
                goals::PathName(avx));
    for (const goals::Goal& goal : goals::kGoals) {
        double worst = 0.0;
        std::int32_t worstCount = 0, timed = 0;
        bool judged = true;
        for (const Case& c : cases) {
            if (c.subject != Subject::kEntryPoint || c.predict != goal.predict) continue;
            ++timed;
            const double figure = GoalFigure(goal, c, cases);
            if (figure <= 0.0) judged = false;
            if (figure > worst) worst = figure, worstCount = c.count;
        }
        if (timed == 0) continue;
        const double limit = goals::Limit(goal, avx);
        const char* against = goals::JudgedByTerms(goal) && goal.predict > 0 ? "/ terms" : "/ floor";
        if (!judged) {
            std::printf("%-20s %s <= %.2f  not judged: its terms beside the band-pass are timed with --terms\n",
                        goal.call, against, limit);
            continue;
        }
        std::printf("%-20s %s <= %.2f  %-7s  highest %.2f (count %d)\n", goal.call, against, limit,
                    worst <= limit ? "met" : "not met", worst, worstCount);
    }

    if (manyCases.empty()) return;
    const goals::ManyPath path = goals::LanePath();
    std::printf("\n%s many calls at once (VossFiltersRunCalls), %s, against the batch calls one by one\n",
                BuildName(), goals::ManyPathName(path));
    std::printf("# figure: x_single = series-samples per second over the calls one by one (Many, Sweep);\n"
                "# x_equal = over 64 series of 10000 in one batch (Spread); x_call = time over the batch call (One)\n");
    std::printf("%-44s %10s %6s %12s %12s %8s %8s\n", "case", "samples", "calls", "against ns/s", "many ns/s", "figure",
                "median");
    for (const ManyCase& c : manyCases) {
        const double samples = c.Samples();
        const double againstSamples = c.against ? c.against->samples() : c.batch->samples();
        std::printf("%-44s %10.0f %6ld %12.3f %12.3f %8.2f %8.2f\n", c.name.c_str(), samples, c.calls,
                    c.bestAgainst * 1e9 / againstSamples, c.bestMany * 1e9 / samples, c.Figure(),
                    Median(c.roundFigures));
    }

    // Each lane floor's best vector count.
    const ManyCase* floorCase = nullptr;
    const double laneFloor = BandPassLaneFloor(manyCases, &floorCase);
    std::map<std::string, const ManyCase*> bestFloors;  // LaneFloor/PATH/KIND -> its best case
    for (const ManyCase& c : manyCases) {
        if (c.table.rfind("LaneFloor/", 0) != 0) continue;
        const ManyCase*& best = bestFloors[c.table + "/" + many::KindName(c.predict)];
        if (!best || c.Figure() > best->Figure()) best = &c;
    }
    if (!bestFloors.empty()) {
        std::printf("\n%s lane floors, the best of 1 to %d vectors (x_single over the calls one by one)\n", BuildName(),
                    baseline::kMaxVectors);
        for (const auto& [floorName, c] : bestFloors) {
            std::printf("%-36s %8.2f  %.3f ns per series-sample, %s\n", floorName.c_str(), c->Figure(),
                        c->bestMany * 1e9 / c->Samples(), c->name.c_str());
        }
    }
    if (floorCase) {
        std::printf("band-pass lane floor of the run: x_single %.2f (%s)\n", laneFloor, floorCase->name.c_str());
    }

    std::printf("\n%s%s goals of many calls at once, %s\n", smoke, BuildName(), goals::ManyPathName(path));
    for (const ManyCase& c : manyCases) {
        if (c.Goal() <= 0.0) continue;
        std::printf("%-44s %-8s %s %5.2f  %-7s  %.2f\n", c.name.c_str(), c.FigureName(), c.HigherIsBetter() ? ">=" : "<=",
                    c.Goal(), c.Met() ? "met" : "not met", c.Figure());
    }
    if (laneFloor > 0.0) {
        for (const ManyCase& c : manyCases) {
            if (c.floorGoal <= 0.0) continue;
            const double fraction = c.Figure() / laneFloor;
            std::printf("%-44s of floor >= %4.2f  %-7s  %.2f (x_single %.2f)\n", c.name.c_str(), c.floorGoal,
                        fraction >= c.floorGoal ? "met" : "not met", fraction, c.Figure());
        }
    } else if (std::any_of(manyCases.begin(), manyCases.end(), [](const ManyCase& c) { return c.floorGoal > 0.0; })) {
        std::printf("the goals against the lane floor are not judged: no band-pass lane floor timed (--filter)\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        Usage(stderr);
        return 2;
    }

    std::regex filter;
    try {
        filter = std::regex(options.filter);
    } catch (const std::regex_error&) {
        std::fprintf(stderr, "bad --filter expression: %s\n", options.filter.c_str());
        return 2;
    }
    std::vector<Case> cases;
    {
        auto add = [&](std::int32_t predict, std::int32_t count) {
            Case c;
            c.name = predict < 0 ? "WideBandPassFilter/" + std::to_string(count)
                                 : "Voss/" + std::to_string(predict) + "/" + std::to_string(count);
            c.predict = predict;
            c.count = count;
            if (std::regex_search(c.name, filter)) cases.push_back(c);
        };
        for (std::int32_t count : kCounts) {
            add(-1, count);
            for (std::int32_t predict : kPredicts) add(predict, count);
        }
        if (options.terms) {
            for (std::int32_t predict : {10, 30}) {
                for (const Subject subject : {Subject::kTermsSse2, Subject::kTermsAvx}) {
                    Case c;
                    c.name = "Terms/" + std::to_string(predict) + (subject == Subject::kTermsSse2 ? "/sse2/" : "/avx/") +
                             std::to_string(kTermsCount);
                    c.predict = predict;
                    c.count = kTermsCount;
                    c.subject = subject;
                    if (std::regex_search(c.name, filter)) cases.push_back(c);
                }
            }
            // The short orders' terms index by index beside the band-pass chain.
            for (std::int32_t predict : {1, 3}) {
                Case c;
                c.name = "Terms/" + std::to_string(predict) + "/beside-band-pass/" + std::to_string(kTermsCount);
                c.predict = predict;
                c.count = kTermsCount;
                c.subject = Subject::kTermsBesideBandPass;
                if (std::regex_search(c.name, filter)) cases.push_back(c);
            }
        }
    }
    Library library;
    std::string error;
    if (!library.Load(options.library.empty() ? DefaultLibraryPath() : options.library, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // The many-call cases, where the stream library loads.
    std::vector<ManyCase> manyCases;
    if (options.many) {
        const std::string streams =
            options.streamLibrary.empty() ? StreamLibraryPath(library.path()) : options.streamLibrary;
        if (library.LoadStreams(streams, error)) {
            manyCases = ManyCases(filter, library);
        } else if (!options.streamLibrary.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        } else if (options.json != "-") {
            std::printf("# no many-call cases: %s\n", error.c_str());
        }
    }
    if (cases.empty() && manyCases.empty()) {
        std::fprintf(stderr, "no case matches --filter %s\n", options.filter.c_str());
        return 2;
    }

    std::int32_t largest = 0;
    for (const Case& c : cases) largest = std::max(largest, c.count);
    const std::vector<float> input = baseline::RandomWalk(largest);
    Timer timer(library, input);

    // One untimed call of each side first (pages of the outputs, the code),
    // then the batch length from the fastest of a few floor calls.
    for (Case& c : cases) {
        timer.Entry(c, 1);
        double floor = HUGE_VAL;
        for (int k = 0; k < 3; ++k) floor = std::min(floor, timer.Floor(c, 1));
        const double calls = std::ceil(options.batchSeconds / std::max(floor, 1e-9));
        c.calls = static_cast<long>(std::min(std::max(calls, 1.0), 1e7));
    }

    // Each side of a many-call case in batches of at least --batch-ms of its
    // own: the fast side (a lane floor takes a tenth of the calls one by
    // one) would otherwise time a batch or two of calls, the first of them
    // on caches the other side has just filled.
    ManyTimer manyTimer(library);
    const auto callsFor = [&](double seconds) {
        const double calls = std::ceil(options.batchSeconds / std::max(seconds, 1e-9));
        return static_cast<long>(std::min(std::max(calls, 1.0), 1e7));
    };
    for (ManyCase& c : manyCases) {
        double many = HUGE_VAL, against = HUGE_VAL;
        for (int k = 0; k < 2; ++k) many = std::min(many, manyTimer.Many(c, 1));
        for (int k = 0; k < 2; ++k) against = std::min(against, manyTimer.Against(c, 1));
        c.calls = callsFor(many);
        c.againstCalls = callsFor(against);
    }

    for (int round = 0; round < options.rounds; ++round) {
        for (std::size_t k = 0; k < manyCases.size(); ++k) {
            ManyCase& c = manyCases[k];
            double many, against;
            if ((round + k) % 2 == 0) {
                against = manyTimer.Against(c, c.againstCalls);
                many = manyTimer.Many(c, c.calls);
            } else {
                many = manyTimer.Many(c, c.calls);
                against = manyTimer.Against(c, c.againstCalls);
            }
            c.bestMany = std::min(c.bestMany, many);
            c.bestAgainst = std::min(c.bestAgainst, against);
            c.roundFigures.push_back(c.Figure(many, against));
        }
        for (std::size_t k = 0; k < cases.size(); ++k) {
            Case& c = cases[k];
            double floor, entry;
            if ((round + k) % 2 == 0) {
                floor = timer.Floor(c, c.calls);
                entry = timer.Entry(c, c.calls);
            } else {
                entry = timer.Entry(c, c.calls);
                floor = timer.Floor(c, c.calls);
            }
            c.bestFloor = std::min(c.bestFloor, floor);
            c.bestEntry = std::min(c.bestEntry, entry);
            if (floor > 0.0) c.roundRatios.push_back(entry / floor);
        }
    }

    // Cases measured against the same calls one by one (the universe's, for
    // Many, Strided and the lane floors) time the same work on that side:
    // each takes the best batch of them all. (The batch calls of Voss run
    // now and then at twice their time for a whole pass; a case whose own
    // rounds all fell there would read twice too high.)
    {
        std::map<const many::Batch*, double> bestSingly;
        for (const ManyCase& c : manyCases) {
            if (c.against) continue;
            auto [it, added] = bestSingly.try_emplace(c.batch.get(), c.bestAgainst);
            if (!added) it->second = std::min(it->second, c.bestAgainst);
        }
        for (ManyCase& c : manyCases) {
            if (!c.against) c.bestAgainst = bestSingly[c.batch.get()];
        }
    }

    if (manyTimer.failed()) {
        std::fprintf(stderr, "VossFiltersRunCalls failed\n");
        return 1;
    }

    const std::string wine = WineVersion();
    if (options.json != "-") PrintTable(options, library.path(), wine, cases, manyCases);
    if (!options.json.empty()) {
        std::FILE* to = options.json == "-" ? stdout : std::fopen(options.json.c_str(), "w");
        if (!to) {
            std::fprintf(stderr, "cannot write %s: %s\n", options.json.c_str(), std::strerror(errno));
            return 1;
        }
        WriteJson(to, options, library.path(), wine, cases, manyCases);
        if (to != stdout && std::fclose(to) != 0) {
            std::fprintf(stderr, "cannot write %s\n", options.json.c_str());
            return 1;
        }
    }
    return 0;
}
