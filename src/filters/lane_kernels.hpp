// The chunk kernels: indices 0 .. n - 1 of a chunk for every lane of a group
// (StepChunk), through the one-series kernels instantiated with the lanes'
// Pack as their lane type: BasicBandPassStep and StepRange for the band-pass
// and predict 0, AdvanceIndex for the predictor. Each path's instances are
// compiled for its instruction set, one function per vector count, kind and
// layout (kPlainChunk ...), and PathChunk picks the one a group runs. Only
// the files lane_chunks_*.cpp include this header, each instantiating one
// path's PathChunk (lane_chunks.hpp).
#ifndef VOSSFILTERS_FILTERS_LANE_KERNELS_HPP
#define VOSSFILTERS_FILTERS_LANE_KERNELS_HPP

#include <cstddef>
#include <type_traits>

#include "band_pass.hpp"
#include "lane_chunks.hpp"
#include "lane_paths.hpp"
#include "lane_sinks.hpp"
#include "lanes.hpp"
#include "voss_series.hpp"

// Whether the file that includes this header builds the kernels that record
// their doubles (lane_chunks.hpp).
#ifndef VOSSFILTERS_LANES_RECORD
#define VOSSFILTERS_LANES_RECORD 0
#endif

#if VOSSFILTERS_LANES

namespace vossfilters {
namespace lanes {

// Indices 0 .. n - 1 of a chunk for every lane of the group: Kind is the
// group's kind, or its order when the kernel has it at compile time; Mode
// says where the kernel reads and writes (kPlainChunk ...).
template <typename P, int Kind, typename Input, typename Sink>
inline void StepChunk(GroupMemory& g, std::ptrdiff_t n, Input input, const Sink& sink) noexcept;

template <typename P, int Kind, int Mode, bool Record>
inline void RunChunk(GroupMemory& g, std::ptrdiff_t n) noexcept {
    if constexpr (Mode == kDirectFloats || Mode == kDirectDoubles) {
        using T = std::conditional_t<Mode == kDirectDoubles, double, float>;
        // In place, the whole chunk is (the rows' lanes are one array's).
        // Streamed, the output is not the input.
        const auto run = [&g, n](auto inPlace, auto stream) {
            constexpr bool InPlace = decltype(inPlace)::value, Stream = decltype(stream)::value;
            using Io = DirectIo<P, T, InPlace, Stream, Record>;
            Io io{static_cast<const T*>(g.directIn), g.directInStride, static_cast<T*>(g.directOut),
                  g.directOutStride, g.bandPassOut, g.valueOut, {}};
            io.Start();
            StepChunk<P, Kind>(g, n, &io, DirectSink<P, T, InPlace, Stream, Record>{&io});
            io.Finish(n);
        };
        if constexpr (kRowsInPlaceKernels) {
            if (g.directIn == g.directOut && g.directInStride == g.directOutStride) {
                run(std::true_type{}, std::false_type{});
                return;
            }
        }
        if constexpr (kStreamRows && kWideRows && std::is_same_v<T, double>) {
            if (g.directStream) {
                run(std::false_type{}, std::true_type{});
                return;
            }
        }
        run(std::false_type{}, std::false_type{});
    } else {
        constexpr bool InPlace = Mode == kInPlaceChunk;
        using Io = LaneIo<P, InPlace, Record>;
        Io io{g.x, g.out, g.bandPassOut, g.valueOut, LoadMask<P>(g.inPlace), {}};
        io.Start();
        StepChunk<P, Kind>(g, n, &io, LaneSink<P, InPlace, Record>{&io});
        io.Finish(n);
    }
}

// Two indices an iteration: each step's new value takes the place of the
// oldest one, the roles come round every two, and no vector is copied from
// register to register to shift the chain (the carried inputs likewise).
// WebAssembly takes one index an iteration: there the longer loop ran
// slower in Node 20 (64 series of 10^4: 1.5 times the calls one by one,
// against 2.5); and 32-bit x86 too (kWideRows).
template <typename Index>
inline void ChunkIndices(std::ptrdiff_t n, const Index& index) noexcept {
    std::ptrdiff_t t = 0;
#if !defined(__wasm__) && (defined(__x86_64__) || defined(_M_X64))
    for (; t + 2 <= n; t += 2) {
        index(t);
        index(t + 1);
    }
#endif
    for (; t < n; ++t) index(t);
}

template <typename P, int Kind, typename Input, typename Sink>
inline void StepChunk(GroupMemory& g, std::ptrdiff_t n, Input input, const Sink& sink) noexcept {
    BasicBandPassStep<P> step(LoadPack<P>(g.inputGain), LoadPack<P>(g.feedback1), LoadPack<P>(g.feedback2),
                              LoadPack<P>(g.bandPass1), LoadPack<P>(g.bandPass2));
    if constexpr (Kind == kBandPassKind) {
        ChunkIndices(n, [&](std::ptrdiff_t t) {
            const P bandPass = step(input, t);
            sink(t, bandPass, bandPass);
        });
    } else if constexpr (Kind == kPredict0Kind) {
        // No terms: the weighted sum stays +0.0.
        const double gain = g.gain;
        ChunkIndices(n, [&](std::ptrdiff_t t) {
            const P bandPass = step(input, t);
            sink(t, bandPass, gain * bandPass - P(0.0));
        });
    } else {
        const voss_detail::BasicFrame<Input> f{input, Kind != kAnyOrderKind ? Kind : g.order, g.gain, g.weights};
        P* const values = reinterpret_cast<P*>(g.window);
        P voss1 = LoadPack<P>(g.voss1);
        ChunkIndices(n, [&](std::ptrdiff_t t) {
            voss_detail::AdvanceIndex(f, sink, values + (g.p + t - f.order), t, step, voss1);
        });
        StorePack(g.voss1, voss1);
    }
    StorePack(g.bandPass1, step.bandPass1());
    StorePack(g.bandPass2, step.bandPass2());
}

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

// Each path's kernels by vectors, kind, in place and recording.
struct Sse2Kernels {
    static constexpr int kPathIndex = 0;  // of kPathVectors
    template <int M, int Kind, int Mode, bool Record>
    static constexpr ChunkFn kFn = &ChunkSse2<M, Kind, Mode, Record>;
};
#if VOSSFILTERS_AVX
struct AvxKernels {
    static constexpr int kPathIndex = 1;  // of kPathVectors
    template <int M, int Kind, int Mode, bool Record>
    static constexpr ChunkFn kFn = &ChunkAvx<M, Kind, Mode, Record>;
};
#endif
#if VOSSFILTERS_LANES_AVX512
struct Avx512Kernels {
    static constexpr int kPathIndex = 2;  // of kPathVectors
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
    if constexpr (Kind < 0 && V.rows != V.many && V.rows != 1) {
        if (vectors == V.rows) return Variant<Kernels, V.rows, Kind, Record>(mode);
    }
    if constexpr (Kind >= 0 && V.voss != V.many && V.voss != 1) {
        if (vectors == V.voss) return Variant<Kernels, V.voss, Kind, Record>(mode);
    }
    if constexpr (kMinVectors == 1) {
        if (vectors == 1) return Variant<Kernels, 1, Kind, Record>(mode);
    }
    return Variant<Kernels, V.many, Kind, Record>(mode);
}

// One path's kernel for a group's kind (declared in lane_chunks.hpp).
template <typename Kernels, bool Record>
ChunkFn PathChunk(int vectors, int kind, int mode) noexcept {
    constexpr int I = Kernels::kPathIndex;
    switch (kind) {
        case kBandPassKind: return PickChunk<Kernels, I, kBandPassKind, Record>(vectors, mode);
        case kPredict0Kind: return PickChunk<Kernels, I, kPredict0Kind, Record>(vectors, mode);
        case 3: return PickChunk<Kernels, I, 3, Record>(vectors, mode);
        case 6:
            if constexpr (kKernelsOf6And9) return PickChunk<Kernels, I, 6, Record>(vectors, mode);
            return PickChunk<Kernels, I, kAnyOrderKind, Record>(vectors, mode);
        case 9:
            if constexpr (kKernelsOf6And9) return PickChunk<Kernels, I, 9, Record>(vectors, mode);
            return PickChunk<Kernels, I, kAnyOrderKind, Record>(vectors, mode);
        default: return PickChunk<Kernels, I, kAnyOrderKind, Record>(vectors, mode);
    }
}

}  // namespace lanes
}  // namespace vossfilters

#endif  // VOSSFILTERS_LANES

#endif  // VOSSFILTERS_FILTERS_LANE_KERNELS_HPP
