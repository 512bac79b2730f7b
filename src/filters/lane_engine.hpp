// Many series at once, one series per vector lane. A group of series of one
// kind and order (band-pass; Voss predict 0; Voss of one order, whatever the
// periods) runs in Pack lanes (lanes.hpp) through the kernels of one series,
// instantiated with the Pack as their lane type: BasicBandPassStep and
// StepRange for the band-pass and predict 0, AdvanceIndex for the predictor.
// So every lane does the double operations of its series' batch call, in the
// same order, and gives the same bits.
//
// What differs per lane is held per lane: the band-pass coefficients, both
// band-pass values, the two inputs the next steps read, voss[i - 1] and the
// window of earlier predictor values (a lane's column of every slot). What
// the group shares is shared: the order, the gain and the weights.
//
// The driver, RunGroup, keeps every lane busy: a lane whose series ends takes
// the next one (longest first). A series enters its lane at its first
// stepped index, `first` (5, or order + 5): below it the batch call writes
// +0.0 and every value it keeps is +0.0, so the driver writes those zeros and
// starts the lane from a zero state. The series move on in chunks of up to
// kChunk indices: each chunk's inputs are gathered into a block of floats
// laid out index by index, lane by lane, the kernel runs the chunk, and its
// floats are scattered to the outputs. A chunk reads its inputs before any of
// its outputs is written, and its rows hold each input as the array holds it
// when a later step reads it: in place, the output that replaced it, so step
// i reads input[i - 2] after output[i - 2] was written, as the batch call
// does. Two rows before the chunk's carry the previous chunk's last two.
#ifndef VOSSFILTERS_FILTERS_LANE_ENGINE_HPP
#define VOSSFILTERS_FILTERS_LANE_ENGINE_HPP

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "band_pass.hpp"
#include "lanes.hpp"
#include "voss_series.hpp"

#if VOSSFILTERS_LANES

#if defined(__SSE__) || defined(__SSE2__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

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
// hold two vectors' state.
struct PathVectors {
    int many, voss, longOrders;
};
#ifndef VOSSFILTERS_LANE_VECTORS
#if defined(__i386__) || defined(__wasm__)
#define VOSSFILTERS_LANE_VECTORS {2, 2, 2}, {2, 2, 2}, {2, 2, 2}
#else
#define VOSSFILTERS_LANE_VECTORS {4, 2, 8}, {4, 2, 8}, {4, 4, 8}
#endif
#endif
inline constexpr PathVectors kPathVectors[3] = {VOSSFILTERS_LANE_VECTORS};
inline constexpr PathVectors kSse2Vectors = kPathVectors[0], kAvxVectors = kPathVectors[1],
                             kAvx512Vectors = kPathVectors[2];
inline constexpr std::ptrdiff_t kLongOrder = 24;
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

// One series of a group. input[i * inputStride] is value i (strides in
// values); its output likewise. bandPassOut and valueOut, when the group
// records (the tests), get the doubles the batch call's sink would. A
// series of doubles has input64 (then input is NULL) or output64 (then
// output is NULL), or both: each double input is rounded to a float as a
// cast does, and each float result is widened exactly, so the series gives
// the bits of its floats' batch call, widened.
struct LaneJob {
    const float* input;
    std::ptrdiff_t inputStride;
    float* output;
    std::ptrdiff_t outputStride;
    double* bandPassOut;
    double* valueOut;
    std::int32_t period;
    std::ptrdiff_t count;  // > first index stepped
    const double* input64 = nullptr;
    double* output64 = nullptr;
};

// Value i of a job's input, as the float its batch call reads.
inline float InputValue(const LaneJob& s, std::ptrdiff_t i) noexcept {
    return s.input64 != nullptr ? static_cast<float>(s.input64[i * s.inputStride]) : s.input[i * s.inputStride];
}
inline void OutputValue(const LaneJob& s, std::ptrdiff_t i, float value) noexcept {
    if (s.output64 != nullptr) {
        s.output64[i * s.outputStride] = static_cast<double>(value);
    } else {
        s.output[i * s.outputStride] = value;
    }
}
// The job's arrays as arrays of T (that of their type).
template <typename T>
inline const T* JobInput(const LaneJob& s) noexcept {
    if constexpr (sizeof(T) == sizeof(double)) {
        return s.input64;
    } else {
        return s.input;
    }
}
template <typename T>
inline T* JobOutput(const LaneJob& s) noexcept {
    if constexpr (sizeof(T) == sizeof(double)) {
        return s.output64;
    } else {
        return s.output;
    }
}
// Whether the job's input is its output (one array, one type, one stride).
inline bool InPlace(const LaneJob& s) noexcept {
    if (s.inputStride != s.outputStride) return false;
    if (s.input64 != nullptr || s.output64 != nullptr) return s.input64 == s.output64;
    return s.input == s.output;
}

// A group's working memory: kLanes doubles a field, the window's slots of
// kLanes doubles, and the chunk's floats, index by index.
struct GroupMemory {
    double* inputGain;
    double* feedback1;
    double* feedback2;
    double* bandPass1;
    double* bandPass2;
    double* voss1;  // voss[i - 1]
    std::int64_t* inPlace;  // all bits set where the lane's input is its output
    double* weights;
    double* window;
    std::ptrdiff_t capacity;  // slots
    std::ptrdiff_t p;         // the slot of the chunk's first index
    std::ptrdiff_t order;
    double gain;
    float* x;    // kChunk x kLanes inputs, after two rows of what the
                 // chunk's first steps read as input[i - 2] and input[i - 1]
    float* out;  // kChunk x kLanes outputs
    double* bandPassOut;  // recording: kChunk x kLanes each
    double* valueOut;
    // A chunk on the caller's rows (kDirectFloats, kDirectDoubles): lane k's
    // value of the chunk's index t at directIn[t * directInStride + k], its
    // output likewise.
    const void* directIn;
    std::ptrdiff_t directInStride;
    void* directOut;
    std::ptrdiff_t directOutStride;
};

// How a chunk's kernel reads and writes: the group's block of floats (with
// or without series in place), or the caller's rows of floats or doubles.
inline constexpr int kPlainChunk = 0;
inline constexpr int kInPlaceChunk = 1;
inline constexpr int kDirectFloats = 2;
inline constexpr int kDirectDoubles = 3;

// The kernels' input and sink: step t of a chunk reads rows t and t - 2 of
// x; the sink rounds the value to out[t] (and records), and in place puts
// into row t what the array now holds at that index, for the step after
// next.
template <typename P, bool InPlace, bool Record>
struct LaneIo {
    float* x;
    float* out;
    double* bandPassOut;
    double* valueOut;
    P current;  // row t, widened
    LaneMask<P> inPlace;
};

template <typename P, bool InPlace, bool Record>
inline P InputDifference(LaneIo<P, InPlace, Record>* const& io, std::ptrdiff_t t) noexcept {
    io->current = LoadFloats<P>(io->x + t * P::kLanes);
    return io->current - LoadFloats<P>(io->x + (t - 2) * P::kLanes);
}

template <typename P, bool InPlace, bool Record>
struct LaneSink {
    LaneIo<P, InPlace, Record>* io;
    void operator()(std::ptrdiff_t t, const P& bandPass, const P& value) const noexcept {
        if constexpr (Record) {
            StorePack(io->bandPassOut + t * P::kLanes, bandPass);
            StorePack(io->valueOut + t * P::kLanes, value);
        }
        if constexpr (InPlace) {
            P back;
            StoreFloats(io->out + t * P::kLanes, value, back);
            StoreFloats(io->x + t * P::kLanes, Select(io->inPlace, back, io->current));
        } else {
            StoreFloats(io->out + t * P::kLanes, value);
        }
    }
};

// The kernels' input and sink on the caller's rows of T: step t reads row t
// and row t - 2 where they are, and the sink writes row t of the output.
// There is no block to keep: in place, row t - 2 already holds the output
// that replaced it when step t reads it, as in the batch call, and each
// lane reads and writes its own column only.
template <typename P, typename T, bool Record>
struct DirectIo {
    const T* x;
    std::ptrdiff_t xStride;
    T* out;
    std::ptrdiff_t outStride;
    double* bandPassOut;
    double* valueOut;
};

template <typename P, typename T, bool Record>
inline P InputDifference(DirectIo<P, T, Record>* const& io, std::ptrdiff_t t) noexcept {
    const P current = LoadRow<P>(io->x + t * io->xStride);
    return current - LoadRow<P>(io->x + (t - 2) * io->xStride);
}

template <typename P, typename T, bool Record>
struct DirectSink {
    DirectIo<P, T, Record>* io;
    void operator()(std::ptrdiff_t t, const P& bandPass, const P& value) const noexcept {
        if constexpr (Record) {
            StorePack(io->bandPassOut + t * P::kLanes, bandPass);
            StorePack(io->valueOut + t * P::kLanes, value);
        }
        StoreRow<P>(io->out + t * io->outStride, value);
    }
};

// Indices 0 .. n - 1 of a chunk for every lane of the group: Kind is the
// group's kind, or its order when the kernel has it at compile time; Mode
// says where the kernel reads and writes (kPlainChunk ...).
template <typename P, int Kind, typename Input, typename Sink>
inline void StepChunk(GroupMemory& g, std::ptrdiff_t n, Input input, const Sink& sink) noexcept;

template <typename P, int Kind, int Mode, bool Record>
inline void RunChunk(GroupMemory& g, std::ptrdiff_t n) noexcept {
    if constexpr (Mode == kDirectFloats || Mode == kDirectDoubles) {
        using T = std::conditional_t<Mode == kDirectDoubles, double, float>;
        using Io = DirectIo<P, T, Record>;
        Io io{static_cast<const T*>(g.directIn), g.directInStride, static_cast<T*>(g.directOut),
              g.directOutStride, g.bandPassOut, g.valueOut};
        StepChunk<P, Kind>(g, n, &io, DirectSink<P, T, Record>{&io});
    } else {
        constexpr bool InPlace = Mode == kInPlaceChunk;
        using Io = LaneIo<P, InPlace, Record>;
        Io io{g.x, g.out, g.bandPassOut, g.valueOut, P(0.0), LoadMask<P>(g.inPlace)};
        StepChunk<P, Kind>(g, n, &io, LaneSink<P, InPlace, Record>{&io});
    }
}

template <typename P, int Kind, typename Input, typename Sink>
inline void StepChunk(GroupMemory& g, std::ptrdiff_t n, Input input, const Sink& sink) noexcept {
    BasicBandPassStep<P> step(LoadPack<P>(g.inputGain), LoadPack<P>(g.feedback1), LoadPack<P>(g.feedback2),
                              LoadPack<P>(g.bandPass1), LoadPack<P>(g.bandPass2));
    if constexpr (Kind == kBandPassKind) {
        StepRange(step, input, 0, n, [&sink](std::ptrdiff_t t, const P& bandPass) { sink(t, bandPass, bandPass); });
    } else if constexpr (Kind == kPredict0Kind) {
        // No terms: the weighted sum stays +0.0.
        const double gain = g.gain;
        StepRange(step, input, 0, n, [&sink, gain](std::ptrdiff_t t, const P& bandPass) {
            sink(t, bandPass, gain * bandPass - P(0.0));
        });
    } else {
        const voss_detail::BasicFrame<Input> f{input, Kind != kAnyOrderKind ? Kind : g.order, g.gain, g.weights};
        P* const values = reinterpret_cast<P*>(g.window);
        P voss1 = LoadPack<P>(g.voss1);
        for (std::ptrdiff_t t = 0; t < n; ++t) {
            voss_detail::AdvanceIndex(f, sink, values + (g.p + t - f.order), t, step, voss1);
        }
        StorePack(g.voss1, voss1);
    }
    StorePack(g.bandPass1, step.bandPass1());
    StorePack(g.bandPass2, step.bandPass2());
}

using ChunkFn = void (*)(GroupMemory&, std::ptrdiff_t) noexcept;

// Each path's kernels, compiled for its instruction set with everything they
// call inlined (flatten), so no vector crosses a call.
#define VOSSFILTERS_FLATTEN __attribute__((flatten))
template <int M, int Kind, int Mode, bool Record>
VOSSFILTERS_NOINLINE VOSSFILTERS_FLATTEN void ChunkSse2(GroupMemory& g, std::ptrdiff_t n) noexcept {
    RunChunk<Pack<2, M>, Kind, Mode, Record>(g, n);
}
#if VOSSFILTERS_AVX
template <int M, int Kind, int Mode, bool Record>
__attribute__((target("avx"))) VOSSFILTERS_NOINLINE VOSSFILTERS_FLATTEN void ChunkAvx(GroupMemory& g,
                                                                                     std::ptrdiff_t n) noexcept {
    RunChunk<Pack<4, M>, Kind, Mode, Record>(g, n);
}
#endif
#if VOSSFILTERS_LANES_AVX512
template <int M, int Kind, int Mode, bool Record>
__attribute__((target("avx512f"))) VOSSFILTERS_NOINLINE VOSSFILTERS_FLATTEN void ChunkAvx512(
    GroupMemory& g, std::ptrdiff_t n) noexcept {
    RunChunk<Pack<8, M>, Kind, Mode, Record>(g, n);
}
#endif
#undef VOSSFILTERS_FLATTEN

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

// Each path's kernels by vectors, kind, in place and recording.
struct Sse2Kernels {
    template <int M, int Kind, int Mode, bool Record>
    static constexpr ChunkFn kFn = &ChunkSse2<M, Kind, Mode, Record>;
};
#if VOSSFILTERS_AVX
struct AvxKernels {
    template <int M, int Kind, int Mode, bool Record>
    static constexpr ChunkFn kFn = &ChunkAvx<M, Kind, Mode, Record>;
};
#endif
#if VOSSFILTERS_LANES_AVX512
struct Avx512Kernels {
    template <int M, int Kind, int Mode, bool Record>
    static constexpr ChunkFn kFn = &ChunkAvx512<M, Kind, Mode, Record>;
};
#endif

// (Where there are kernels on rows, a block with no series in place is such
// rows too, of stride kLanes: the driver runs it through the kernel on rows
// of floats, and there is no kernel of its own for it.)
template <typename Kernels, int M, int Kind, bool Record>
ChunkFn Variant(int mode) noexcept {
    if constexpr (kDirectKernels) {
        if (mode == kDirectFloats || mode == kPlainChunk) return Kernels::template kFn<M, Kind, kDirectFloats, Record>;
        if (mode == kDirectDoubles) return Kernels::template kFn<M, Kind, kDirectDoubles, Record>;
    }
    if constexpr (kKernelsNotInPlace) {
        if (mode == kPlainChunk) return Kernels::template kFn<M, Kind, kPlainChunk, Record>;
    }
    return Kernels::template kFn<M, Kind, kInPlaceChunk, Record>;
}

template <typename Kernels, int PathIndex, int Kind, bool Record>
ChunkFn PickChunk(int vectors, int mode) noexcept {
    constexpr PathVectors V = kPathVectors[PathIndex];
    if constexpr (Kind == kAnyOrderKind && V.longOrders != V.many && V.longOrders != V.voss) {
        if (vectors == V.longOrders) return Variant<Kernels, V.longOrders, Kind, Record>(mode);
    }
    if constexpr (Kind >= 0 && V.voss != V.many && V.voss != 1) {
        if (vectors == V.voss) return Variant<Kernels, V.voss, Kind, Record>(mode);
    }
    if constexpr (kMinVectors == 1) {
        if (vectors == 1) return Variant<Kernels, 1, Kind, Record>(mode);
    }
    return Variant<Kernels, V.many, Kind, Record>(mode);
}

template <int Kind, bool Record>
ChunkFn ChunkOfKind(LanePath path, int vectors, int mode) noexcept {
    switch (path) {
#if VOSSFILTERS_AVX
        case LanePath::kAvx:
            return PickChunk<AvxKernels, 1, Kind, Record>(vectors, mode);
#endif
#if VOSSFILTERS_LANES_AVX512
        case LanePath::kAvx512:
            return PickChunk<Avx512Kernels, 2, Kind, Record>(vectors, mode);
#endif
        default:
            return PickChunk<Sse2Kernels, 0, Kind, Record>(vectors, mode);
    }
}

template <bool Record>
ChunkFn ChunkFor(LanePath path, int vectors, int kind, int mode) noexcept {
    switch (kind) {
        case kBandPassKind: return ChunkOfKind<kBandPassKind, Record>(path, vectors, mode);
        case kPredict0Kind: return ChunkOfKind<kPredict0Kind, Record>(path, vectors, mode);
        case 3: return ChunkOfKind<3, Record>(path, vectors, mode);
        case 6:
            if constexpr (kKernelsOf6And9) return ChunkOfKind<6, Record>(path, vectors, mode);
            return ChunkOfKind<kAnyOrderKind, Record>(path, vectors, mode);
        case 9:
            if constexpr (kKernelsOf6And9) return ChunkOfKind<9, Record>(path, vectors, mode);
            return ChunkOfKind<kAnyOrderKind, Record>(path, vectors, mode);
        default: return ChunkOfKind<kAnyOrderKind, Record>(path, vectors, mode);
    }
}

// Four series' values to and from the chunk's rows: x[t * lanes + r] is
// value t of series r. Four series of contiguous values move four by four
// through a 4 x 4 transpose; four adjacent series of a (time, series) array
// are a row already; any others move one value at a time. T is the type of
// the caller's values: a double is rounded to a float on the way in as a
// cast rounds it, a float widened exactly on the way out (the vector
// conversions round each element as the scalar one does, NaN included: a
// signalling NaN comes out quiet, with the top bits of its payload).
#if defined(__SSE__) || defined(__SSE2__) || defined(_M_X64)
#define VOSSFILTERS_LANES_TRANSPOSE 1
#else
#define VOSSFILTERS_LANES_TRANSPOSE 0
#endif

#if VOSSFILTERS_LANES_TRANSPOSE
// Four values from p, as floats, and four floats to p.
inline __m128 LoadFour(const float* p) noexcept { return _mm_loadu_ps(p); }
inline __m128 LoadFour(const double* p) noexcept {
    return _mm_movelh_ps(_mm_cvtpd_ps(_mm_loadu_pd(p)), _mm_cvtpd_ps(_mm_loadu_pd(p + 2)));
}
inline void StoreFour(float* p, __m128 v) noexcept { _mm_storeu_ps(p, v); }
inline void StoreFour(double* p, __m128 v) noexcept {
    _mm_storeu_pd(p, _mm_cvtps_pd(v));
    _mm_storeu_pd(p + 2, _mm_cvtps_pd(_mm_movehl_ps(v, v)));
}
#endif

template <typename T>
inline void GatherFour(const T* const* from, std::ptrdiff_t stride, float* x, std::ptrdiff_t lanes,
                       std::ptrdiff_t n) noexcept {
    std::ptrdiff_t t = 0;
    if (stride == 1) {
#if VOSSFILTERS_LANES_TRANSPOSE
        for (; t + 4 <= n; t += 4) {
            __m128 r0 = LoadFour(from[0] + t), r1 = LoadFour(from[1] + t);
            __m128 r2 = LoadFour(from[2] + t), r3 = LoadFour(from[3] + t);
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            _mm_storeu_ps(x + t * lanes, r0);
            _mm_storeu_ps(x + (t + 1) * lanes, r1);
            _mm_storeu_ps(x + (t + 2) * lanes, r2);
            _mm_storeu_ps(x + (t + 3) * lanes, r3);
        }
#endif
    } else if (from[1] == from[0] + 1 && from[2] == from[0] + 2 && from[3] == from[0] + 3) {
#if VOSSFILTERS_LANES_TRANSPOSE
        for (; t < n; ++t) _mm_storeu_ps(x + t * lanes, LoadFour(from[0] + t * stride));
#else
        for (; t < n; ++t) {
            for (int r = 0; r < 4; ++r) x[t * lanes + r] = static_cast<float>(from[0][t * stride + r]);
        }
#endif
    }
    for (; t < n; ++t) {
        for (int r = 0; r < 4; ++r) x[t * lanes + r] = static_cast<float>(from[r][t * stride]);
    }
}

template <typename T>
inline void ScatterFour(const float* x, std::ptrdiff_t lanes, T* const* to, std::ptrdiff_t stride,
                        std::ptrdiff_t n) noexcept {
    std::ptrdiff_t t = 0;
    if (stride == 1) {
#if VOSSFILTERS_LANES_TRANSPOSE
        for (; t + 4 <= n; t += 4) {
            __m128 r0 = _mm_loadu_ps(x + t * lanes), r1 = _mm_loadu_ps(x + (t + 1) * lanes);
            __m128 r2 = _mm_loadu_ps(x + (t + 2) * lanes), r3 = _mm_loadu_ps(x + (t + 3) * lanes);
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            StoreFour(to[0] + t, r0);
            StoreFour(to[1] + t, r1);
            StoreFour(to[2] + t, r2);
            StoreFour(to[3] + t, r3);
        }
#endif
    } else if (to[1] == to[0] + 1 && to[2] == to[0] + 2 && to[3] == to[0] + 3) {
#if VOSSFILTERS_LANES_TRANSPOSE
        for (; t < n; ++t) StoreFour(to[0] + t * stride, _mm_loadu_ps(x + t * lanes));
#else
        for (; t < n; ++t) {
            for (int r = 0; r < 4; ++r) to[0][t * stride + r] = static_cast<T>(x[t * lanes + r]);
        }
#endif
    }
    for (; t < n; ++t) {
        for (int r = 0; r < 4; ++r) to[r][t * stride] = static_cast<T>(x[t * lanes + r]);
    }
}

#if VOSSFILTERS_AVX
// The wider paths: eight series of contiguous values move eight by eight
// through an 8 x 8 transpose of AVX registers (half the loads, stores and
// shuffles a value of two 4 x 4 ones). r[j] holds value j of each series in
// and series j's values out, or the other way round.
__attribute__((target("avx"))) inline void Transpose8(__m256 (&r)[8]) noexcept {
    __m256 t[8], u[8];
    for (int h = 0; h < 8; h += 4) {
        t[h] = _mm256_unpacklo_ps(r[h], r[h + 1]);
        t[h + 1] = _mm256_unpackhi_ps(r[h], r[h + 1]);
        t[h + 2] = _mm256_unpacklo_ps(r[h + 2], r[h + 3]);
        t[h + 3] = _mm256_unpackhi_ps(r[h + 2], r[h + 3]);
        u[h] = _mm256_shuffle_ps(t[h], t[h + 2], _MM_SHUFFLE(1, 0, 1, 0));
        u[h + 1] = _mm256_shuffle_ps(t[h], t[h + 2], _MM_SHUFFLE(3, 2, 3, 2));
        u[h + 2] = _mm256_shuffle_ps(t[h + 1], t[h + 3], _MM_SHUFFLE(1, 0, 1, 0));
        u[h + 3] = _mm256_shuffle_ps(t[h + 1], t[h + 3], _MM_SHUFFLE(3, 2, 3, 2));
    }
    for (int j = 0; j < 4; ++j) {
        r[j] = _mm256_permute2f128_ps(u[j], u[j + 4], 0x20);
        r[j + 4] = _mm256_permute2f128_ps(u[j], u[j + 4], 0x31);
    }
}

// Eight values from p, as floats, and eight floats to p.
__attribute__((target("avx"))) inline __m256 LoadEight(const float* p) noexcept { return _mm256_loadu_ps(p); }
__attribute__((target("avx"))) inline __m256 LoadEight(const double* p) noexcept {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(_mm256_loadu_pd(p))),
                                _mm256_cvtpd_ps(_mm256_loadu_pd(p + 4)), 1);
}
__attribute__((target("avx"))) inline void StoreEight(float* p, __m256 v) noexcept { _mm256_storeu_ps(p, v); }
__attribute__((target("avx"))) inline void StoreEight(double* p, __m256 v) noexcept {
    _mm256_storeu_pd(p, _mm256_cvtps_pd(_mm256_castps256_ps128(v)));
    _mm256_storeu_pd(p + 4, _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1)));
}

// Values t .. n - 1 of eight series of stride 1, from[r][t], to x[t * lanes
// + r], and back.
template <typename T>
__attribute__((target("avx"))) VOSSFILTERS_NOINLINE void GatherEight(const T* const* from, float* x,
                                                                      std::ptrdiff_t lanes,
                                                                      std::ptrdiff_t n) noexcept {
    std::ptrdiff_t t = 0;
    for (; t + 8 <= n; t += 8) {
        __m256 r[8];
        for (int j = 0; j < 8; ++j) r[j] = LoadEight(from[j] + t);
        Transpose8(r);
        for (int j = 0; j < 8; ++j) _mm256_storeu_ps(x + (t + j) * lanes, r[j]);
    }
    for (; t < n; ++t) {
        for (int r = 0; r < 8; ++r) x[t * lanes + r] = static_cast<float>(from[r][t]);
    }
}

template <typename T>
__attribute__((target("avx"))) VOSSFILTERS_NOINLINE void ScatterEight(const float* x, std::ptrdiff_t lanes,
                                                                       T* const* to,
                                                                       std::ptrdiff_t n) noexcept {
    std::ptrdiff_t t = 0;
    for (; t + 8 <= n; t += 8) {
        __m256 r[8];
        for (int j = 0; j < 8; ++j) r[j] = _mm256_loadu_ps(x + (t + j) * lanes);
        Transpose8(r);
        for (int j = 0; j < 8; ++j) StoreEight(to[j] + t, r[j]);
    }
    for (; t < n; ++t) {
        for (int r = 0; r < 8; ++r) to[r][t] = static_cast<T>(x[t * lanes + r]);
    }
}
#endif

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

// Runs jobs[0 .. jobCount) of one kind (kBandPassKind, or VossKind(order)),
// each with count > FirstStepped(kind) (and of floats where not
// kLaneDoubles), in lanes of `path` (one that
// PathUsable; kBest picks the widest). Returns false, having written
// nothing, when the working memory cannot be had. jobs are taken in the
// order given (longest first keeps the lanes busiest).
// The vectors of a group of jobCount series of `kind` on `path`, of
// RunRows' interleaved groups when `rows`.
inline int GroupVectors(LanePath path, int kind, std::ptrdiff_t jobCount, bool rows = false) noexcept {
    const int width = PathWidth(path);
    const std::ptrdiff_t order = kind > 0 ? kind : 0;
    const PathVectors v = path == LanePath::kAvx512 ? kAvx512Vectors
                          : path == LanePath::kAvx  ? kAvxVectors
                                                    : kSse2Vectors;
    const int most = kind >= 0 && !rows ? v.voss : v.many;
    int vectors = kMinVectors;
    if (order >= kLongOrder && jobCount > width * v.longOrders / 2) {
        vectors = v.longOrders;
    } else if (jobCount > width * most / 2) {
        vectors = most;
    }
    return vectors;
}

// One group's run: Open takes its working memory, Reset gives it jobs,
// each Step refills the empty lanes and runs one chunk (false once no lane
// is busy), Close releases the memory.
template <bool Record>
class GroupRun {
public:
    bool Open(LanePath path, int kind, int vectors) noexcept {
        path_ = path;
        lanes = PathWidth(path) * vectors;
        first = FirstStepped(kind);
        order = kind > 0 ? kind : 0;
        const std::ptrdiff_t span = order > kChunk ? order : kChunk;
        capacity = order > 0 ? order + span : 0;

        // One block, 64-byte aligned: the fields, the weights, the window, the
        // chunk's floats and, recording, its doubles.
        constexpr std::ptrdiff_t kFields = 7;
        const std::ptrdiff_t weightDoubles = (order + 7) / 8 * 8;
        const std::ptrdiff_t doubles = kFields * lanes + weightDoubles + capacity * lanes +
                                       (kChunk + 1) * lanes /* 2 kChunk + 2 rows of floats */ +
                                       (Record ? 2 * kChunk * lanes : 0);
        block = std::malloc(static_cast<std::size_t>(doubles) * sizeof(double) + 64);
        if (block == nullptr) return false;
        base_ = reinterpret_cast<double*>((reinterpret_cast<std::uintptr_t>(block) + 63) & ~std::uintptr_t{63});
        double* base = base_;
        blockDoubles = doubles;
        double** const fields[] = {&g.inputGain, &g.feedback1, &g.feedback2, &g.bandPass1, &g.bandPass2,
                                   &g.voss1};
        for (double** field : fields) {
            *field = base;
            base += lanes;
        }
        g.inPlace = reinterpret_cast<std::int64_t*>(base);
        base += lanes;
        g.weights = base;
        base += weightDoubles;
        g.window = base;
        base += capacity * lanes;
        g.capacity = capacity;
        g.order = order;
        g.gain = (static_cast<double>(order) + 3.0) / 2.0;
        g.x = reinterpret_cast<float*>(base) + 2 * lanes;
        g.out = g.x + kChunk * lanes;
        base += (kChunk + 1) * lanes;
        g.bandPassOut = Record ? base : nullptr;
        g.valueOut = Record ? base + kChunk * lanes : nullptr;
        plain = ChunkFor<Record>(path, vectors, kind, kPlainChunk);
        inPlace = ChunkFor<Record>(path, vectors, kind, kInPlaceChunk);
        directFloats = directDoubles = nullptr;
        if constexpr (kDirectKernels) {
            directFloats = ChunkFor<Record>(path, vectors, kind, kDirectFloats);
            directDoubles = ChunkFor<Record>(path, vectors, kind, kDirectDoubles);
        }

        return true;
    }

    void Reset(const LaneJob* jobs, std::ptrdiff_t jobCount) noexcept {
        jobs_ = jobs;
        jobCount_ = jobCount;
        std::memset(base_, 0, static_cast<std::size_t>(blockDoubles) * sizeof(double));
        g.p = order;
        for (std::ptrdiff_t j = 0; j < order; ++j) {
            g.weights[j] = (static_cast<double>(j) + 1.0) / static_cast<double>(order);
        }
        for (std::ptrdiff_t k = 0; k < lanes; ++k) job[k] = -1;
        next = 0;
    }

    void Close() noexcept { std::free(block); }

    bool Step() noexcept {
        const LaneJob* const jobs = jobs_;
        const std::ptrdiff_t jobCount = jobCount_;
#if VOSSFILTERS_AVX
        const LanePath path = path_;  // only the wider paths have eights
#endif
        // Lanes k .. k + 3 all busy, with one input stride and type and one
        // output stride and type.
        auto Full = [&](std::ptrdiff_t k) {
            if (k + 4 > lanes) return false;
            for (std::ptrdiff_t r = k; r < k + 4; ++r) {
                if (job[r] < 0) return false;
                const LaneJob& a = jobs[job[r]];
                const LaneJob& b = jobs[job[k]];
                if (a.inputStride != b.inputStride || a.outputStride != b.outputStride ||
                    (a.input64 != nullptr) != (b.input64 != nullptr) ||
                    (a.output64 != nullptr) != (b.output64 != nullptr)) {
                    return false;
                }
            }
            return true;
        };
        // The chunk's inputs of lanes k .. k + W - 1 (W 4 or 8, a full quad or
        // two) from their arrays of T, and its outputs to them.
        auto GatherLanes = [&](auto* type, std::ptrdiff_t k, std::ptrdiff_t w, std::ptrdiff_t n) {
            using T = std::remove_const_t<std::remove_pointer_t<decltype(type)>>;
            const std::ptrdiff_t stride = jobs[job[k]].inputStride;
            const T* from[8];
            for (std::ptrdiff_t r = 0; r < w; ++r) {
                const LaneJob& a = jobs[job[k + r]];
                from[r] = JobInput<T>(a) + at[k + r] * stride;
            }
    #if VOSSFILTERS_AVX
            if (w == 8) {
                GatherEight<T>(from, g.x + k, lanes, n);
                return;
            }
    #endif
            GatherFour<T>(from, stride, g.x + k, lanes, n);
        };
        auto ScatterLanes = [&](auto* type, std::ptrdiff_t k, std::ptrdiff_t w, std::ptrdiff_t n) {
            using T = std::remove_pointer_t<decltype(type)>;
            const std::ptrdiff_t stride = jobs[job[k]].outputStride;
            T* to[8];
            for (std::ptrdiff_t r = 0; r < w; ++r) {
                const LaneJob& a = jobs[job[k + r]];
                to[r] = JobOutput<T>(a) + at[k + r] * stride;
            }
    #if VOSSFILTERS_AVX
            if (w == 8) {
                ScatterEight<T>(g.out + k, lanes, to, n);
                return;
            }
    #endif
            ScatterFour<T>(g.out + k, lanes, to, stride, n);
        };
        // The chunk runs on the caller's rows (kDirectFloats or kDirectDoubles)
        // when every lane is busy at one index, the lanes' series are adjacent
        // values of one row (series stride 1: a row-major time x series array)
        // in input and output alike, of one type and time stride; else 0.
        auto DirectMode = [&]() -> int {
            if constexpr (!kDirectKernels) return 0;
            if (job[0] < 0) return 0;
            const LaneJob& a = jobs[job[0]];
            const bool wide = a.input64 != nullptr;
            if (wide != (a.output64 != nullptr)) return 0;
            const auto in = wide ? reinterpret_cast<std::uintptr_t>(a.input64) : reinterpret_cast<std::uintptr_t>(a.input);
            const auto out =
                wide ? reinterpret_cast<std::uintptr_t>(a.output64) : reinterpret_cast<std::uintptr_t>(a.output);
            const std::uintptr_t size = wide ? sizeof(double) : sizeof(float);
            for (std::ptrdiff_t k = 1; k < lanes; ++k) {
                if (job[k] < 0 || at[k] != at[0]) return 0;
                const LaneJob& b = jobs[job[k]];
                if (b.inputStride != a.inputStride || b.outputStride != a.outputStride) return 0;
                const auto step = static_cast<std::uintptr_t>(k) * size;
                if (wide ? (reinterpret_cast<std::uintptr_t>(b.input64) != in + step ||
                               reinterpret_cast<std::uintptr_t>(b.output64) != out + step)
                            : (b.input64 != nullptr || b.output64 != nullptr ||
                               reinterpret_cast<std::uintptr_t>(b.input) != in + step ||
                               reinterpret_cast<std::uintptr_t>(b.output) != out + step)) {
                    return 0;
                }
            }
            return wide ? kDirectDoubles : kDirectFloats;
        };
        // Empty lanes take the next series, at its first stepped index.
        std::ptrdiff_t active = 0;
        for (std::ptrdiff_t k = 0; k < lanes; ++k) {
            if (job[k] < 0 && next < jobCount) {
                const LaneJob& s = jobs[next];
                job[k] = next++;
                at[k] = first;
                for (std::ptrdiff_t i = 0; i < first; ++i) OutputValue(s, i, 0.0f);
                if constexpr (Record) {
                    for (std::ptrdiff_t i = 0; i < first; ++i) s.bandPassOut[i] = s.valueOut[i] = 0.0;
                }
                const BandPassStep step(ComputeBandPassCoefficients(s.period));
                g.inputGain[k] = step.inputGain();
                g.feedback1[k] = step.feedback1();
                g.feedback2[k] = step.feedback2();
                g.bandPass1[k] = g.bandPass2[k] = g.voss1[k] = 0.0;
                // Read after the zeros are written: in place, those zeros.
                g.x[-2 * lanes + k] = InputValue(s, first - 2);
                g.x[-lanes + k] = InputValue(s, first - 1);
                g.inPlace[k] = InPlace(s) ? -1 : 0;
                for (std::ptrdiff_t slot = g.p - order; slot < g.p; ++slot) g.window[slot * lanes + k] = 0.0;
            }
            if (job[k] >= 0) ++active;
        }
        if (active == 0) return false;

        std::ptrdiff_t n = kChunk;
        bool anyInPlace = false;
        for (std::ptrdiff_t k = 0; k < lanes; ++k) {
            if (job[k] < 0) continue;
            const std::ptrdiff_t left = jobs[job[k]].count - at[k];
            if (left < n) n = left;
            anyInPlace = anyInPlace || g.inPlace[k] != 0;
        }
        if (order > 0 && g.p + n > capacity) {
            // The window's last order slots to its start.
            std::memmove(g.window, g.window + (g.p - order) * lanes,
                         static_cast<std::size_t>(order * lanes) * sizeof(double));
            g.p = order;
        }
        if (const int mode = kDirectKernels ? DirectMode() : 0; kDirectKernels && mode != 0) {
            const LaneJob& a = jobs[job[0]];
            if (mode == kDirectDoubles) {
                g.directIn = a.input64 + at[0] * a.inputStride;
                g.directOut = a.output64 + at[0] * a.outputStride;
            } else {
                g.directIn = a.input + at[0] * a.inputStride;
                g.directOut = a.output + at[0] * a.outputStride;
            }
            g.directInStride = a.inputStride;
            g.directOutStride = a.outputStride;
            (mode == kDirectDoubles ? directDoubles : directFloats)(g, n);
            g.p += order > 0 ? n : 0;
            for (std::ptrdiff_t k = 0; k < lanes; ++k) {
                const LaneJob& s = jobs[job[k]];
                if constexpr (Record) {
                    for (std::ptrdiff_t t = 0; t < n; ++t) {
                        s.bandPassOut[at[k] + t] = g.bandPassOut[t * lanes + k];
                        s.valueOut[at[k] + t] = g.valueOut[t * lanes + k];
                    }
                }
                at[k] += n;
                // What the array holds now, for a next chunk through the
                // block (in place: the outputs).
                g.x[-2 * lanes + k] = InputValue(s, at[k] - 2);
                g.x[-lanes + k] = InputValue(s, at[k] - 1);
                if (at[k] == s.count) Retire(k);
            }
            return true;
        }
        bool full[kMaxLanes / 4 + 1];
        for (std::ptrdiff_t k = 0; k < lanes; k += 4) full[k / 4] = Full(k);
        // Eights of full quads of stride 1, on the wider paths.
#if VOSSFILTERS_AVX
        bool eightIn[kMaxLanes / 8 + 1] = {}, eightOut[kMaxLanes / 8 + 1] = {};
        if (path != LanePath::kSse2) {
            for (std::ptrdiff_t k = 0; k + 8 <= lanes; k += 8) {
                if (!full[k / 4] || !full[k / 4 + 1]) continue;
                const LaneJob& a = jobs[job[k]];
                const LaneJob& b = jobs[job[k + 4]];
                eightIn[k / 8] = a.inputStride == 1 && b.inputStride == 1 &&
                                 (a.input64 != nullptr) == (b.input64 != nullptr);
                eightOut[k / 8] = a.outputStride == 1 && b.outputStride == 1 &&
                                  (a.output64 != nullptr) == (b.output64 != nullptr);
            }
        }
#endif
        for (std::ptrdiff_t k = 0; k < lanes; ++k) {
            if (job[k] < 0) continue;
            const LaneJob& s = jobs[job[k]];
            std::ptrdiff_t w = 0;
#if VOSSFILTERS_AVX
            if (k % 8 == 0 && eightIn[k / 8]) w = 8;
#endif
            if (w == 0 && k % 4 == 0 && full[k / 4]) w = 4;
            if (w > 0) {
                if constexpr (kLaneDoubles) {
                    if (s.input64 != nullptr) {
                        GatherLanes(static_cast<const double*>(nullptr), k, w, n);
                        k += w - 1;
                        continue;
                    }
                }
                GatherLanes(static_cast<const float*>(nullptr), k, w, n);
                k += w - 1;
                continue;
            }
            for (std::ptrdiff_t t = 0; t < n; ++t) g.x[t * lanes + k] = InputValue(s, at[k] + t);
        }
        if constexpr (kDirectKernels) {
            // The plain kernel is the one on rows of floats (Variant).
            g.directIn = g.x;
            g.directInStride = lanes;
            g.directOut = g.out;
            g.directOutStride = lanes;
        }
        (anyInPlace ? inPlace : plain)(g, n);
        // The chunk's last two rows are what the next chunk's first steps
        // read as input[i - 2] and input[i - 1].
        std::memmove(g.x - 2 * lanes, g.x + (n - 2) * lanes, static_cast<std::size_t>(2 * lanes) * sizeof(float));
        g.p += order > 0 ? n : 0;
        for (std::ptrdiff_t k = 0; k + 4 <= lanes; k += 4) {
            if (!full[k / 4]) continue;
            std::ptrdiff_t w = 4;
#if VOSSFILTERS_AVX
            if (k % 8 == 0 && eightOut[k / 8]) w = 8;
#endif
            bool done = false;
            if constexpr (kLaneDoubles) {
                if (jobs[job[k]].output64 != nullptr) {
                    ScatterLanes(static_cast<double*>(nullptr), k, w, n);
                    done = true;
                }
            }
            if (!done) ScatterLanes(static_cast<float*>(nullptr), k, w, n);
            k += w - 4;
        }
        for (std::ptrdiff_t k = 0; k < lanes; ++k) {
            if (job[k] < 0) continue;
            const LaneJob& s = jobs[job[k]];
            if (!full[k / 4]) {
                for (std::ptrdiff_t t = 0; t < n; ++t) OutputValue(s, at[k] + t, g.out[t * lanes + k]);
            }
            if constexpr (Record) {
                for (std::ptrdiff_t t = 0; t < n; ++t) {
                    s.bandPassOut[at[k] + t] = g.bandPassOut[t * lanes + k];
                    s.valueOut[at[k] + t] = g.valueOut[t * lanes + k];
                }
            }
            at[k] += n;
            if (at[k] == s.count) Retire(k);
        }
        return true;
    }

private:
    // A lane whose series is done runs zeros until it takes another one.
    void Retire(std::ptrdiff_t k) noexcept {
        job[k] = -1;
        g.inputGain[k] = g.feedback1[k] = g.feedback2[k] = 0.0;
        g.bandPass1[k] = g.bandPass2[k] = g.voss1[k] = 0.0;
        g.inPlace[k] = 0;
        for (std::ptrdiff_t t = -2; t < kChunk; ++t) g.x[t * lanes + k] = 0.0f;
        for (std::ptrdiff_t slot = 0; slot < capacity; ++slot) g.window[slot * lanes + k] = 0.0;
    }

    LanePath path_ = LanePath::kSse2;
    const LaneJob* jobs_ = nullptr;
    std::ptrdiff_t jobCount_ = 0;
    std::ptrdiff_t lanes = 0, first = 0, order = 0, capacity = 0, blockDoubles = 0;
    void* block = nullptr;
    double* base_ = nullptr;
    GroupMemory g{};
    ChunkFn plain = nullptr, inPlace = nullptr, directFloats = nullptr, directDoubles = nullptr;
    std::ptrdiff_t job[kMaxLanes] = {};  // the lane's job, or -1
    std::ptrdiff_t at[kMaxLanes] = {};   // its next index
    std::ptrdiff_t next = 0;
};

template <bool Record>
bool RunGroup(LanePath path, int kind, const LaneJob* jobs, std::ptrdiff_t jobCount) noexcept {
    if (path == LanePath::kBest) path = BestPath();
    if (!PathUsable(path)) path = LanePath::kSse2;
    GroupRun<Record> run;
    if (!run.Open(path, kind, GroupVectors(path, kind, jobCount))) return false;
    run.Reset(jobs, jobCount);
    while (run.Step()) {
    }
    run.Close();
    return true;
}

// The longest order run by RunRows' interleaved groups (beyond it the
// groups' windows would crowd the rows out of the cache, and the arithmetic
// outweighs the memory anyway), and the bytes of a tile's rows per chunk.
inline constexpr std::ptrdiff_t kRowsLongestOrder = 9;
inline constexpr std::ptrdiff_t kTileBytes = 256 * 1024;

// RunGroup for the series of rows of adjacent series, all of one count and
// value type (a row-major time x series array wider than a group): the
// groups of a tile of series (kTileBytes of each array per chunk) take
// their chunks in turn, so that each stretch of rows is read and written
// whole while it is in cache, rather than walked once a group with most of
// each row unused. Every lane does what it does in RunGroup. Returns false,
// having written nothing, when the working memory cannot be had.
template <bool Record>
bool RunRows(LanePath path, int kind, const LaneJob* jobs, std::ptrdiff_t jobCount) noexcept {
    if (path == LanePath::kBest) path = BestPath();
    if (!PathUsable(path)) path = LanePath::kSse2;
    const int vectors = GroupVectors(path, kind, jobCount, true);
    const std::ptrdiff_t lanes = PathWidth(path) * vectors;
    const std::ptrdiff_t groups = (jobCount + lanes - 1) / lanes;
    if (groups < 2 || kind > kRowsLongestOrder) return RunGroup<Record>(path, kind, jobs, jobCount);
    const std::ptrdiff_t valueBytes = jobs[0].input64 != nullptr ? 8 : 4;
    std::ptrdiff_t tile = kTileBytes / (kChunk * valueBytes * lanes);
    if (tile < 1) tile = 1;
    if (tile > groups) tile = groups;
    if (tile < 2) return RunGroup<Record>(path, kind, jobs, jobCount);
    auto* const runs = static_cast<GroupRun<Record>*>(std::malloc(static_cast<std::size_t>(tile) * sizeof(GroupRun<Record>)));
    if (runs == nullptr) return false;
    std::ptrdiff_t opened = 0;
    for (; opened < tile; ++opened) {
        new (&runs[opened]) GroupRun<Record>();
        if (!runs[opened].Open(path, kind, vectors)) break;
    }
    const bool done = opened == tile;
    for (std::ptrdiff_t t0 = 0; done && t0 < groups; t0 += tile) {
        const std::ptrdiff_t here = groups - t0 < tile ? groups - t0 : tile;
        for (std::ptrdiff_t u = 0; u < here; ++u) {
            const std::ptrdiff_t from = (t0 + u) * lanes;
            runs[u].Reset(jobs + from, jobCount - from < lanes ? jobCount - from : lanes);
        }
        for (bool busy = true; busy;) {
            busy = false;
            for (std::ptrdiff_t u = 0; u < here; ++u) busy = runs[u].Step() || busy;
        }
    }
    for (std::ptrdiff_t u = 0; u < opened; ++u) runs[u].Close();
    std::free(runs);
    return done;
}

}  // namespace lanes
}  // namespace vossfilters


#endif  // VOSSFILTERS_LANES

#endif
