// How the lanes are configured per path: which vector paths there are and
// whether the processor runs them, the kinds of groups, the chunk's length
// and the most lanes, how many vectors a group takes on each path, and the
// build's switches (what WebAssembly leaves out to stay small). Everything
// the driver and the kernels decide before a chunk runs, and nothing they
// do with one.
#ifndef VOSSFILTERS_FILTERS_LANE_PATHS_HPP
#define VOSSFILTERS_FILTERS_LANE_PATHS_HPP

#include <cstddef>
#include <cstdint>

#include "band_pass.hpp"
#include "lanes.hpp"
#include "voss_series.hpp"  // VOSSFILTERS_AVX, VOSSFILTERS_NOINLINE

#if VOSSFILTERS_LANES

// x86 paths beyond the baseline's, each compiled for its own instruction set
// and taken when the processor and the system run it.
#if VOSSFILTERS_AVX
#define VOSSFILTERS_LANES_AVX512 1
#else
#define VOSSFILTERS_LANES_AVX512 0
#endif

namespace vossfilters {
namespace lanes {

// Which vectors a group runs in: kBest asks the processor at each call; the
// others let the tests run one path on purpose (each only where the
// processor has it: PathUsable).
enum class LanePath { kBest, kSse2, kAvx, kAvx512 };

// The kinds of groups: the band-pass, Voss predict 0, and Voss of an order
// >= 1, with kernels of their own for the orders of predict 1 to 3.
inline constexpr int kBandPassKind = -1;
inline constexpr int kPredict0Kind = -2;
inline constexpr int kAnyOrderKind = 0;

// Indices per chunk, and the most lanes of a group (AVX-512, eight vectors).
inline constexpr std::ptrdiff_t kChunk = 128;
inline constexpr int kMaxLanes = 64;
// The longest order run in lanes: a lane's window takes (2 order + kChunk)
// doubles, and longer orders gain little from lanes over the blocks of one
// series, which share their terms between indices.
inline constexpr std::int64_t kMaxLaneOrder = 3 * 128;

// Vectors per group: several, so that one vector's wait on its recursion is
// another's work (`many`), and fewer where a group is small (one). A Voss
// group of an order below kLongOrder keeps its state (the band-pass
// coefficients and chain, the predictor's chain) in registers for `voss`
// vectors: with 16 vector registers (SSE2, AVX on x86-64) that is 2, with 4
// the kernel stores and reloads its state through the stack at every index,
// and groups on the caller's rows (RunRows), whose interleaved groups cost
// more the more there are of them, take `many` there still. Long orders,
// whose index waits on its own sum's adds (one chain of order - 1 adds a
// lane), take more (`longOrders`, from kLongOrder): the window's loads are
// most of their loop, spilled or not. The 8 vector registers of 32-bit x86
// hold two vectors' state. Band-pass and predict 0 groups on the caller's
// rows take `rows`: with AVX-512, 8 vectors of 8 lanes cover a row of 64
// series whole, so that the rows are read and written in order, one group
// where there would be two (64 series of 10^4 on an AMD EPYC Zen 5: 13.3
// times the calls one by one, against 11.5 with 4 vectors).
struct PathVectors {
    int many, voss, longOrders, rows;
};
#ifndef VOSSFILTERS_LANE_VECTORS
#if defined(__i386__) || defined(__wasm__)
#define VOSSFILTERS_LANE_VECTORS {2, 2, 2, 2}, {2, 2, 2, 2}, {2, 2, 2, 2}
#else
#define VOSSFILTERS_LANE_VECTORS {4, 2, 8, 4}, {4, 2, 8, 4}, {4, 4, 8, 8}
#endif
#endif
inline constexpr PathVectors kPathVectors[3] = {VOSSFILTERS_LANE_VECTORS};
inline constexpr PathVectors kSse2Vectors = kPathVectors[0], kAvxVectors = kPathVectors[1],
                             kAvx512Vectors = kPathVectors[2];
inline constexpr std::ptrdiff_t kLongOrder = 24;
// The smallest output, in bytes, that rows of adjacent series write by
// non-temporal stores (GroupRun::StreamOutput): past a processor's caches.
inline constexpr double kStreamBytes = 64.0 * 1024 * 1024;
#if defined(__wasm__)
// WebAssembly: no kernels of one vector, nor of their own for orders 6 and
// 9, so that the module stays small (every kernel is a function of its own
// there). Groups with no series in place have kernels of their own, as
// elsewhere: the in-place ones, which round each value twice and select
// every input a step reads later, took twice as long for the band-pass.
inline constexpr int kMinVectors = kSse2Vectors.many;
inline constexpr bool kKernelsOf6And9 = false;
inline constexpr bool kKernelsNotInPlace = true;
// Nor series of doubles in lanes (the module's calls take floats; a double
// call of the C interface runs alone there).
inline constexpr bool kLaneDoubles = false;
// Nor kernels on the caller's rows.
inline constexpr bool kDirectKernels = false;
#else
inline constexpr int kMinVectors = 1;
inline constexpr bool kKernelsOf6And9 = true;
inline constexpr bool kKernelsNotInPlace = true;
inline constexpr bool kLaneDoubles = true;
inline constexpr bool kDirectKernels = true;
#endif
// Kernels on the caller's rows in place, and rows of doubles written by
// non-temporal stores past the caches (kStreamRows, lanes.hpp), on 64-bit
// builds: each is a copy of every kernel on rows. The 32-bit DLL stays
// small (its rows in place go through the group's block, as separate
// series do; its arrays are seldom larger than the caches), and steps one
// index an iteration, with 8 vector registers for all its chains.
#if defined(__x86_64__) || defined(_M_X64)
inline constexpr bool kRowsInPlaceKernels = true;
inline constexpr bool kWideRows = true;
#else
inline constexpr bool kRowsInPlaceKernels = false;
inline constexpr bool kWideRows = false;
#endif

// Doubles a lane of each path holds.
inline int PathWidth(LanePath path) noexcept {
    switch (path) {
        case LanePath::kAvx: return 4;
        case LanePath::kAvx512: return 8;
        default: return 2;
    }
}

// Whether this processor and system run a path (the compiler run-time's
// reading of the processor's features, as for the AVX blocks).
inline bool PathUsable(LanePath path) noexcept {
    switch (path) {
#if VOSSFILTERS_AVX
        case LanePath::kAvx: return __builtin_cpu_supports("avx") != 0;
#endif
#if VOSSFILTERS_LANES_AVX512
        case LanePath::kAvx512: return __builtin_cpu_supports("avx512f") != 0;
#endif
        case LanePath::kBest:
        case LanePath::kSse2: return true;
        default: return false;
    }
}

inline LanePath BestPath() noexcept {
    if (PathUsable(LanePath::kAvx512)) return LanePath::kAvx512;
    if (PathUsable(LanePath::kAvx)) return LanePath::kAvx;
    return LanePath::kSse2;
}

// Whether a Voss order gains from lanes on the best path here. With SSE2's
// two lanes alone the blocks of one series, which share each term's weight
// and window values between indices, are as fast from predict 6 on (64
// series of 10,000 values, predict 10: 0.70 to 0.89 times the single
// series' rate in lanes, on x86-64 and 32-bit x86).
inline bool LanesGain(std::int64_t order) noexcept {
    return order < 18 || BestPath() != LanePath::kSse2;
}

// The kind of a Voss group of order 3 * predict >= 0.
inline int VossKind(std::int64_t order) noexcept {
    return order == 0 ? kPredict0Kind : static_cast<int>(order);
}

// The first index a series of the kind steps; every value below it is +0.0.
inline std::ptrdiff_t FirstStepped(int kind) noexcept {
    return kind < 0 ? warmUpLength : static_cast<std::ptrdiff_t>(kind) + warmUpLength;
}

// The vectors of a group of jobCount series of `kind` on `path`, of
// RunRows' interleaved groups when `rows`.
inline int GroupVectors(LanePath path, int kind, std::ptrdiff_t jobCount, bool rows = false) noexcept {
    const int width = PathWidth(path);
    const std::ptrdiff_t order = kind > 0 ? kind : 0;
    const PathVectors v = path == LanePath::kAvx512 ? kAvx512Vectors
                          : path == LanePath::kAvx  ? kAvxVectors
                                                    : kSse2Vectors;
    const int most = kind >= 0 ? (rows ? v.many : v.voss) : (rows ? v.rows : v.many);
    int vectors = kMinVectors;
    if (order >= kLongOrder && jobCount > width * v.longOrders / 2) {
        vectors = v.longOrders;
    } else if (jobCount > width * most / 2) {
        vectors = most;
    }
    return vectors;
}

}  // namespace lanes
}  // namespace vossfilters

#endif  // VOSSFILTERS_LANES

#endif  // VOSSFILTERS_FILTERS_LANE_PATHS_HPP
