// Which chunk kernel a group runs: ChunkFor, by path, vector count, kind and
// layout. The kernels themselves (lane_kernels.hpp) are compiled in a file
// per path, lane_chunks_sse2.cpp, lane_chunks_avx.cpp and
// lane_chunks_avx512.cpp, side by side and once for every library that runs
// lanes; a file that drives the lanes includes this header alone and calls
// them through the pointers ChunkFor gives. Each file builds the kernels
// that record their doubles (Record, for the tests) or those that do not,
// as VOSSFILTERS_LANES_RECORD says (0 unless defined).
#ifndef VOSSFILTERS_FILTERS_LANE_CHUNKS_HPP
#define VOSSFILTERS_FILTERS_LANE_CHUNKS_HPP

#include <cstddef>

#include "lane_paths.hpp"
#include "lane_sinks.hpp"

#if VOSSFILTERS_LANES

namespace vossfilters {
namespace lanes {

// Indices 0 .. n - 1 of a chunk for every lane of a group.
using ChunkFn = void (*)(GroupMemory&, std::ptrdiff_t) noexcept;

// The kernels of each path (lane_kernels.hpp).
struct Sse2Kernels;
struct AvxKernels;
struct Avx512Kernels;

// A path's kernel for `vectors` vectors a lane group, `kind` and `mode`
// (kPlainChunk ...), or the nearest one the path has: instantiated in the
// path's own file, lane_chunks_sse2.cpp ...
template <typename Kernels, bool Record>
ChunkFn PathChunk(int vectors, int kind, int mode) noexcept;

template <bool Record>
inline ChunkFn ChunkFor(LanePath path, int vectors, int kind, int mode) noexcept {
    switch (path) {
#if VOSSFILTERS_AVX
        case LanePath::kAvx: return PathChunk<AvxKernels, Record>(vectors, kind, mode);
#endif
#if VOSSFILTERS_LANES_AVX512
        case LanePath::kAvx512: return PathChunk<Avx512Kernels, Record>(vectors, kind, mode);
#endif
        default: return PathChunk<Sse2Kernels, Record>(vectors, kind, mode);
    }
}

}  // namespace lanes
}  // namespace vossfilters

#endif  // VOSSFILTERS_LANES

#endif  // VOSSFILTERS_FILTERS_LANE_CHUNKS_HPP
