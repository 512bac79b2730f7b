// The speed goals the timing programs report as met or not.
//
// One series: each kernel against its own terms beside the band-pass chain.
// The band-pass and predict 1 and 3 are paced by the band-pass chain, beside
// which the weighted sums' terms cost what they cost however a kernel forms
// them; their goal is a ratio to the floor at most kTermsFactor times that of
// the same predict's terms formed beside the chain alone
// (baseline::TermsBesideBandPass, the predictor's own chain taken out; the
// band-pass has no terms, so its own is the floor, ratio 1). Predict 10 and
// 30 run in blocks, which those index-by-index terms do not limit: their
// goals stay ratios to the floor, once for a library that takes the AVX path
// (built with the AVX kernels, on a processor with AVX) and once for the SSE2
// blocks alone (a build with -DVOSSFILTERS_AVX=OFF, or a processor without
// AVX), at every count from 10^3 to 10^6. Long orders are limited by the
// terms in the instruction set's registers (docs/performance.md, the terms
// alone): an SSE2 term is a load, a multiply and an add, an AVX one does four
// lanes in two instructions, and 32-bit x86 has 8 vector registers.
//
// Many series: the speed-up of many calls at once over the batch calls, by
// the lanes' path (kManyGoals, below), and for 64 series of 10^4 at the
// short orders as a fraction of the lane floor (kFloorGoals).
#ifndef VOSSFILTERS_BENCH_GOALS_HPP
#define VOSSFILTERS_BENCH_GOALS_HPP

#include <cstdint>

namespace goals {

struct Goal {
    std::int32_t predict;  // -1: WideBandPassFilter
    const char* call;
    double sse2, avx;      // the highest ratio to the floor on each path; 0: judged by its terms
};

#if defined(__x86_64__) || defined(_M_X64)
inline constexpr double kAvxPredict30 = 3.0;
#else
inline constexpr double kAvxPredict30 = 3.3;  // 8 vector registers
#endif

inline constexpr Goal kGoals[] = {
    {-1, "WideBandPassFilter", 0.0, 0.0},
    {1, "Voss predict 1", 0.0, 0.0},
    {3, "Voss predict 3", 0.0, 0.0},
    {10, "Voss predict 10", 2.5, 2.0},
    {30, "Voss predict 30", 5.0, kAvxPredict30},
};

inline const Goal* Find(std::int32_t predict) {
    for (const Goal& goal : kGoals) {
        if (goal.predict == predict) return &goal;
    }
    return nullptr;
}

// Each kernel against its own terms beside the band-pass chain (above): its
// time over theirs at most kTermsFactor (for the band-pass, its ratio to the
// floor).
inline constexpr double kTermsFactor = 1.05;
inline bool JudgedByTerms(const Goal& goal) { return goal.sse2 == 0.0; }

// The highest figure a goal takes: the time over the terms' for those judged
// by their terms, else the ratio to the floor.
inline double Limit(const Goal& goal, bool avxPath) {
    return JudgedByTerms(goal) ? kTermsFactor : avxPath ? goal.avx : goal.sse2;
}

// What the figure of a goal is measured against.
inline const char* Against(const Goal& goal) {
    return !JudgedByTerms(goal) || goal.predict < 0 ? "floor" : "terms beside the band-pass";
}

// Whether the library beside the program takes the AVX path: the build tree
// has the AVX kernels (the program is built with VOSSFILTERS_NO_AVX where it
// has not) and the processor has AVX.
inline bool AvxPath() {
#if !defined(VOSSFILTERS_NO_AVX) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    return __builtin_cpu_supports("avx");
#else
    return false;
#endif
}

inline const char* PathName(bool avxPath) { return avxPath ? "with the AVX path" : "SSE2 alone"; }

// Many calls at once (VossFiltersRunCalls): the lowest speed-up over the same
// build's batch calls, one call per series, in series-samples per second on
// one core, for 64 series of 10^4 samples in cache and for a sweep of 96
// periods on one series of 10^5, by the path the lanes take. 0: no goal.
enum class ManyPath { kSse2, kAvx, kAvx512, kWasm };

struct ManyGoal {
    std::int32_t predict;  // -1: the band-pass
    const char* call;
    double sse2, avx, avx32, avx512, wasm;  // avx32: AVX on 32-bit x86 (8 vector registers)
};

inline constexpr ManyGoal kManyGoals[] = {
    {-1, "WideBandPassFilter", 3.0, 6.0, 4.0, 10.0, 2.0},
    {1, "Voss predict 1", 2.5, 5.0, 3.0, 8.0, 1.8},
    {3, "Voss predict 3", 1.8, 3.5, 2.0, 5.0, 0.0},
    {10, "Voss predict 10", 1.0, 1.5, 1.2, 2.0, 0.0},
    {30, "Voss predict 30", 1.0, 1.2, 1.0, 1.5, 0.0},
};

// Many series against the lane floor: 64 series of 10^4 in cache, one core,
// each form's x_single (its speed-up over the same build's batch calls, one
// call per series) at least this fraction of the x_single of that run's
// band-pass lane floor (bench/lane_floor.cpp: the band-pass recursion alone
// in the lanes, the best of 1 to 8 vectors of the widest path the library's
// lanes may take). seriesStride1: VossFiltersRunStrided on a row-major
// (time, series) array, series stride 1; apart: VossFiltersRunCalls on
// separate series and VossFiltersRunStrided on a series-major array;
// apart64: VossFiltersRunStridedTyped on a series-major array of doubles in
// and out (0: none). Every form and kind is judged against the band-pass
// floor, so a predictor's goal also says what its terms may cost beside the
// band-pass. These replace the x_single goals of kManyGoals for those cases.
// The floor is the faster of the floor's two forms, the inputs read again
// or carried in registers (the carried one, 18.6 times one call on an AMD
// EPYC Zen 5 with AVX-512, against 15 for the other).
struct FloorGoal {
    std::int32_t predict;  // -1: the band-pass
    double seriesStride1, apart, apart64;
};

inline constexpr FloorGoal kFloorGoals[] = {
    {-1, 0.90, 0.55, 0.40},
    {1, 0.50, 0.40, 0.0},
    {3, 0.33, 0.30, 0.0},
};

inline const FloorGoal* FindFloorGoal(std::int32_t predict) {
    for (const FloorGoal& goal : kFloorGoals) {
        if (goal.predict == predict) return &goal;
    }
    return nullptr;
}

// WebAssembly: the package's functions on an array of 64 series of 10^4
// (Float32Arrays), in Node, at least this fraction of the x_single of the
// WebAssembly band-pass lane floor (bench/wasm_vs_native.py).
inline constexpr double kWasmFloorShare = 0.6;

// 64 series whose counts are spread over 10^3 to 10^5: at least this share
// of the rate of 64 series of one count. One series in a batch: at most this
// times the batch call.
inline constexpr double kSpreadShare = 0.8;
inline constexpr double kOneSeriesFactor = 1.05;

inline const ManyGoal* FindMany(std::int32_t predict) {
    for (const ManyGoal& goal : kManyGoals) {
        if (goal.predict == predict) return &goal;
    }
    return nullptr;
}

inline bool X86_32() {
#if defined(__i386__) || defined(_M_IX86)
    return true;
#else
    return false;
#endif
}

inline double ManyLimit(const ManyGoal& goal, ManyPath path) {
    switch (path) {
        case ManyPath::kSse2: return goal.sse2;
        case ManyPath::kAvx: return X86_32() ? goal.avx32 : goal.avx;
        case ManyPath::kAvx512: return goal.avx512;
        case ManyPath::kWasm: return goal.wasm;
    }
    return 0.0;
}

// The lanes' path on this processor, as the library chooses it: none wider
// than SSE2 in a build without the AVX kernels; AVX-512 (8 lanes) where the
// processor runs AVX-512F, else AVX (4 lanes) where it runs AVX.
inline ManyPath LanePath() {
#if !defined(VOSSFILTERS_NO_AVX) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    if (__builtin_cpu_supports("avx512f")) return ManyPath::kAvx512;
    if (__builtin_cpu_supports("avx")) return ManyPath::kAvx;
    return ManyPath::kSse2;
#else
    return ManyPath::kSse2;
#endif
}

inline const char* ManyPathName(ManyPath path) {
    switch (path) {
        case ManyPath::kSse2: return "SSE2 lanes (2)";
        case ManyPath::kAvx: return X86_32() ? "AVX lanes (4), 32-bit x86" : "AVX lanes (4)";
        case ManyPath::kAvx512: return "AVX-512 lanes (8)";
        case ManyPath::kWasm: return "WebAssembly SIMD lanes (2)";
    }
    return "";
}

}  // namespace goals

#endif
