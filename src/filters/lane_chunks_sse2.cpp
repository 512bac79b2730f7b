// The chunk kernels of the baseline path: SSE2 on x86, SIMD128 on WebAssembly,
// the portable vectors elsewhere.
// lane_chunks.hpp says which files build which kernels.
#include "lane_kernels.hpp"

#if !defined(VOSSFILTERS_LANES_RECORD)
#define VOSSFILTERS_LANES_RECORD 0
#endif

#if VOSSFILTERS_LANES

namespace vossfilters {
namespace lanes {

template <bool Record>
ChunkFn Sse2Chunk(int vectors, int kind, int mode) noexcept {
    return PathChunk<Sse2Kernels, 0, Record>(vectors, kind, mode);
}

template ChunkFn Sse2Chunk<VOSSFILTERS_LANES_RECORD != 0>(int vectors, int kind, int mode) noexcept;

}  // namespace lanes
}  // namespace vossfilters

#endif
