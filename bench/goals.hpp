// The speed goals both timing programs report as met or not: for each timed
// call, the highest ratio to the floor it may take at every count from 10^3
// to 10^6, once for a library that takes the AVX path (built with the AVX
// kernels, on a processor with AVX) and once for the SSE2 blocks alone (a
// build with -DVOSSFILTERS_AVX=OFF, or a processor without AVX).
//
// Why these figures: at predict 1 to 3 the predictor's chain from one index
// to the next (an add and a subtract) is shorter than the band-pass chain
// beside it, and the terms fit in its time, so the limit is the floor
// itself. Long orders are limited by the terms (docs/performance.md, the
// terms alone): an SSE2 term is a load, a multiply and an add, an AVX one
// does four lanes in two instructions, and 32-bit x86 has 8 vector registers.
#ifndef VOSSFILTERS_BENCH_GOALS_HPP
#define VOSSFILTERS_BENCH_GOALS_HPP

#include <cstdint>

namespace goals {

struct Goal {
    std::int32_t predict;  // -1: WideBandPassFilter
    const char* call;
    double sse2, avx;      // the highest ratio to the floor on each path
};

#if defined(__x86_64__) || defined(_M_X64)
inline constexpr double kAvxPredict30 = 3.0;
#else
inline constexpr double kAvxPredict30 = 3.3;  // 8 vector registers
#endif

inline constexpr Goal kGoals[] = {
    {-1, "WideBandPassFilter", 1.10, 1.10},
    {1, "Voss predict 1", 1.10, 1.10},
    {3, "Voss predict 3", 1.25, 1.25},
    {10, "Voss predict 10", 2.5, 2.0},
    {30, "Voss predict 30", 5.0, kAvxPredict30},
};

inline const Goal* Find(std::int32_t predict) {
    for (const Goal& goal : kGoals) {
        if (goal.predict == predict) return &goal;
    }
    return nullptr;
}

inline double Limit(const Goal& goal, bool avxPath) { return avxPath ? goal.avx : goal.sse2; }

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

}  // namespace goals

#endif
