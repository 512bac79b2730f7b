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
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "vossfilters.h"

namespace {

// The entry points' types, calling convention included, from the header.
using WideBandPassFn = decltype(&::WideBandPassFilter);
using VossFn = decltype(&::Voss);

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
        if (module_) FreeLibrary(module_);
#else
        if (module_) dlclose(module_);
#endif
    }

    WideBandPassFn wide() const { return wide_; }
    VossFn voss() const { return voss_; }
    const std::string& path() const { return path_; }

private:
#ifdef _WIN32
    HMODULE module_ = nullptr;
#else
    void* module_ = nullptr;
#endif
    WideBandPassFn wide_ = nullptr;
    VossFn voss_ = nullptr;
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
    bool terms = false;
};

void Usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: vossfilters_host_timing [--rounds N] [--quick] [--batch-ms MS] [--filter REGEX]\n"
                 "                               [--library PATH] [--json PATH|-] [--terms]\n"
                 "  --rounds N      rounds; each times every case, floor and entry point (default 15)\n"
                 "  --quick         3 rounds of short batches: a check that everything runs, not figures\n"
                 "  --batch-ms MS   shortest floor batch, in milliseconds (default 2)\n"
                 "  --filter REGEX  only the cases whose name matches, e.g. 'Voss/30/' or '/1000$'\n"
                 "                  (names: WideBandPassFilter/COUNT, Voss/PREDICT/COUNT)\n"
                 "  --library PATH  the library to load (default: the one beside this program)\n"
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

void WriteJson(std::FILE* to, const Options& options, const std::string& library, const std::string& wine,
               const std::vector<Case>& cases) {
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
            char text[64];
            std::snprintf(text, sizeof text, ", \"goal\": %.6g, \"goal_met\": %s", limit,
                          c.bestEntry / c.bestFloor <= limit ? "true" : "false");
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
    std::fprintf(to, " ]}\n");
}

void PrintTable(const Options& options, const std::string& library, const std::string& wine,
                const std::vector<Case>& cases) {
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
    // ratio of the counts timed.
    const bool avx = goals::AvxPath();
    std::printf("\n%s goals, %s (the highest ratio of the counts timed)\n", BuildName(), goals::PathName(avx));
    for (const goals::Goal& goal : goals::kGoals) {
        double worst = 0.0;
        std::int32_t worstCount = 0, timed = 0;
        for (const Case& c : cases) {
            if (c.subject != Subject::kEntryPoint || c.predict != goal.predict) continue;
            ++timed;
            const double ratio = c.bestEntry / c.bestFloor;
            if (ratio > worst) worst = ratio, worstCount = c.count;
        }
        if (timed == 0) continue;
        const double limit = goals::Limit(goal, avx);
        std::printf("%-20s <= %.2f  %-7s  highest %.2f (count %d)\n", goal.call, limit,
                    worst <= limit ? "met" : "not met", worst, worstCount);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        Usage(stderr);
        return 2;
    }

    std::vector<Case> cases;
    {
        std::regex filter;
        try {
            filter = std::regex(options.filter);
        } catch (const std::regex_error&) {
            std::fprintf(stderr, "bad --filter expression: %s\n", options.filter.c_str());
            return 2;
        }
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
    if (cases.empty()) {
        std::fprintf(stderr, "no case matches --filter %s\n", options.filter.c_str());
        return 2;
    }

    Library library;
    std::string error;
    if (!library.Load(options.library.empty() ? DefaultLibraryPath() : options.library, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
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

    for (int round = 0; round < options.rounds; ++round) {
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

    const std::string wine = WineVersion();
    if (options.json != "-") PrintTable(options, library.path(), wine, cases);
    if (!options.json.empty()) {
        std::FILE* to = options.json == "-" ? stdout : std::fopen(options.json.c_str(), "w");
        if (!to) {
            std::fprintf(stderr, "cannot write %s: %s\n", options.json.c_str(), std::strerror(errno));
            return 1;
        }
        WriteJson(to, options, library.path(), wine, cases);
        if (to != stdout && std::fclose(to) != 0) {
            std::fprintf(stderr, "cannot write %s\n", options.json.c_str());
            return 1;
        }
    }
    return 0;
}
