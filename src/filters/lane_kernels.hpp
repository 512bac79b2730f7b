// The chunk kernels: indices 0 .. n - 1 of a chunk for every lane of a group
// (StepChunk), through the one-series kernels instantiated with the lanes'
// Pack as their lane type: BasicBandPassStep and StepRange for the band-pass
// and predict 0, AdvanceIndex for the predictor. Each path's instances are
// compiled for its instruction set, one function per vector count, kind and
// layout (kPlainChunk ...), and ChunkFor picks the one a group runs.
#ifndef VOSSFILTERS_FILTERS_LANE_KERNELS_HPP
#define VOSSFILTERS_FILTERS_LANE_KERNELS_HPP

#include <cstddef>
#include <type_traits>

#include "band_pass.hpp"
#include "lane_paths.hpp"
#include "lane_sinks.hpp"
#include "lanes.hpp"
#include "voss_series.hpp"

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

}  // namespace lanes
}  // namespace vossfilters

#endif  // VOSSFILTERS_LANES

#endif  // VOSSFILTERS_FILTERS_LANE_KERNELS_HPP
