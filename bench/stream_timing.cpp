// vossfilters_stream_timing: the streams timed against the batch calls, with
// both libraries loaded at run time as a host loads them (LoadLibrary on
// Windows, dlopen elsewhere), so that the same program serves the Linux .so
// and both DLLs (under Wine on a Linux machine).
//
// Method. One random walk (baseline::RandomWalk), period 20. Each round times,
// back to back and in alternating order, the batch call over the whole series
// and a stream fed the same series in blocks of 1,000 (and of 10,000); and
// single updates, a stream fed value by value. A case's figures are its best
// round. The goals:
//   blocks of 1,000 or more: within 1.10 times the batch call, at every predict
//   one update at predict 1 to 3: at most 20 ns on x86-64, guard included
//
//   vossfilters_stream_timing [--rounds N] [--library PATH --stream-library PATH]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselines.hpp"
#include "loaded_library.hpp"
#include "reference_vectors.hpp"
#include "vossfilters.h"
#include "vossfilters_stream.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr std::int32_t kPeriod = 20;
constexpr std::int32_t kCount = 100000;

struct Api {
    decltype(&::WideBandPassFilter) wideBandPass;
    decltype(&::Voss) voss;
    decltype(&::VossFiltersWideBandPassStreamCreate) createBandPass;
    decltype(&::VossFiltersVossStreamCreate) createVoss;
    decltype(&::VossFiltersStreamDestroy) destroy;
    decltype(&::VossFiltersStreamUpdate) update;
    decltype(&::VossFiltersStreamUpdateMany) updateMany;
};

template <typename T>
bool Find(loaded_library::Handle library, const char* name, T& function) {
    function = loaded_library::Find<T>(library, name);
    if (function == nullptr) std::fprintf(stderr, "%s not found\n", name);
    return function != nullptr;
}

struct Case {
    const char* name;
    bool voss;
    std::int32_t predict;
};

VossFiltersStream* Make(const Api& api, const Case& c) {
    VossFiltersStream* s = nullptr;
    const VossFiltersStreamStatus status =
        c.voss ? api.createVoss(kPeriod, c.predict, &s) : api.createBandPass(kPeriod, &s);
    if (status != VOSSFILTERS_STREAM_OK) {
        std::fprintf(stderr, "cannot open a stream: %d\n", status);
        std::exit(1);
    }
    return s;
}

double TimeBatch(const Api& api, const Case& c, const std::vector<float>& input, std::vector<float>& output) {
    const auto start = Clock::now();
    if (c.voss) {
        api.voss(input.data(), kPeriod, c.predict, kCount, output.data());
    } else {
        api.wideBandPass(input.data(), kPeriod, kCount, output.data());
    }
    return Seconds(Clock::now() - start);
}

double TimeBlocks(const Api& api, const Case& c, const std::vector<float>& input, std::vector<float>& output,
                  std::int32_t block) {
    VossFiltersStream* s = Make(api, c);
    const auto start = Clock::now();
    for (std::int32_t at = 0; at < kCount; at += block) {
        api.updateMany(s, input.data() + at, std::min(block, kCount - at), output.data() + at);
    }
    const double t = Seconds(Clock::now() - start);
    api.destroy(s);
    return t;
}

double TimeUpdates(const Api& api, const Case& c, const std::vector<float>& input, std::vector<float>& output) {
    VossFiltersStream* s = Make(api, c);
    const auto start = Clock::now();
    for (std::int32_t i = 0; i < kCount; ++i) api.update(s, input[static_cast<std::size_t>(i)], &output[static_cast<std::size_t>(i)]);
    const double t = Seconds(Clock::now() - start);
    api.destroy(s);
    return t;
}

const char* BuildName() {
#if defined(_WIN64)
    return "win64";
#elif defined(_WIN32)
    return "win32";
#elif defined(__x86_64__)
    return "linux-x86_64";
#else
    return "other";
#endif
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 7;
    // Both libraries beside this program, where the build puts them.
    const std::string folder = reference_vectors::ProgramFolder();
    std::string libraryPath = folder + VOSSFILTERS_LIBRARY_NAME;
    std::string streamPath = folder + VOSSFILTERS_STREAM_LIBRARY_NAME;
    for (int a = 1; a + 1 < argc; a += 2) {
        const std::string option = argv[a];
        if (option == "--rounds") {
            rounds = std::max(1, std::atoi(argv[a + 1]));
        } else if (option == "--library") {
            libraryPath = argv[a + 1];
        } else if (option == "--stream-library") {
            streamPath = argv[a + 1];
        } else {
            std::fprintf(stderr, "usage: %s [--rounds N] [--library PATH] [--stream-library PATH]\n", argv[0]);
            return 2;
        }
    }
    const loaded_library::Handle library = loaded_library::Open(libraryPath);
    const loaded_library::Handle streams = loaded_library::Open(streamPath);
    if (library == nullptr || streams == nullptr) {
        std::fprintf(stderr, "cannot load %s or %s\n", libraryPath.c_str(), streamPath.c_str());
        return 1;
    }
    Api api{};
    if (!Find(library, "WideBandPassFilter", api.wideBandPass) || !Find(library, "Voss", api.voss) ||
        !Find(streams, "VossFiltersWideBandPassStreamCreate", api.createBandPass) ||
        !Find(streams, "VossFiltersVossStreamCreate", api.createVoss) ||
        !Find(streams, "VossFiltersStreamDestroy", api.destroy) || !Find(streams, "VossFiltersStreamUpdate", api.update) ||
        !Find(streams, "VossFiltersStreamUpdateMany", api.updateMany)) {
        return 1;
    }

    const std::vector<float> input = baseline::RandomWalk(kCount);
    std::vector<float> output(input.size());
    const Case cases[] = {{"WideBandPassFilter", false, 0}, {"Voss/1", true, 1}, {"Voss/2", true, 2},
                          {"Voss/3", true, 3},              {"Voss/10", true, 10}, {"Voss/30", true, 30}};
    const bool x8664 = std::strcmp(BuildName(), "win32") != 0 && sizeof(void*) == 8;
    std::printf("# %s, count %d, period %d, best of %d rounds\n", BuildName(), kCount, kPeriod, rounds);
    std::printf("# %-20s %10s %14s %14s %12s  goals\n", "case", "batch ns/v", "blocks 1000 x", "blocks 10000 x",
                "update ns");
    int missed = 0;
    for (const Case& c : cases) {
        double batch = 1e30, blocks1000 = 1e30, blocks10000 = 1e30, updates = 1e30;
        for (int r = 0; r < rounds; ++r) {
            // Alternating order, so a neighbour's load falls on both sides.
            if (r % 2 == 0) {
                batch = std::min(batch, TimeBatch(api, c, input, output));
                blocks1000 = std::min(blocks1000, TimeBlocks(api, c, input, output, 1000));
            } else {
                blocks1000 = std::min(blocks1000, TimeBlocks(api, c, input, output, 1000));
                batch = std::min(batch, TimeBatch(api, c, input, output));
            }
            blocks10000 = std::min(blocks10000, TimeBlocks(api, c, input, output, 10000));
            updates = std::min(updates, TimeUpdates(api, c, input, output));
        }
        const double ratio1000 = blocks1000 / batch, ratio10000 = blocks10000 / batch;
        const double updateNs = 1e9 * updates / kCount;
        std::string goals = ratio1000 <= 1.10 && ratio10000 <= 1.10 ? "blocks met" : "blocks NOT met";
        if (ratio1000 > 1.10 || ratio10000 > 1.10) ++missed;
        if (c.voss && c.predict <= 3) {
            if (!x8664) {
                goals += "; update (goal for x86-64 only)";
            } else if (updateNs <= 20.0) {
                goals += "; update met";
            } else {
                goals += "; update NOT met";
                ++missed;
            }
        }
        std::printf("%-22s %10.2f %14.3f %14.3f %12.1f  %s\n", c.name, 1e9 * batch / kCount,
                    ratio1000, ratio10000, updateNs, goals.c_str());
    }
    std::printf("# batch ns/v: the whole call, per value; x: the stream in blocks over the batch call; update: ns per value\n");
    std::printf("# %s\n", missed ? "some goals not met" : "all goals met");
    return 0;
}
