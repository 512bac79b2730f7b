// The chunk kernels of the AVX path, compiled for AVX whatever the build's
// baseline and run where the processor has it.
// lane_chunks.hpp says which files build which kernels.
#include "lane_kernels.hpp"

#if !defined(VOSSFILTERS_LANES_RECORD)
#define VOSSFILTERS_LANES_RECORD 0
#endif

#if VOSSFILTERS_LANES && VOSSFILTERS_AVX

namespace vossfilters {
namespace lanes {

template <bool Record>
ChunkFn AvxChunk(int vectors, int kind, int mode) noexcept {
    return PathChunk<AvxKernels, 1, Record>(vectors, kind, mode);
}

template ChunkFn AvxChunk<VOSSFILTERS_LANES_RECORD != 0>(int vectors, int kind, int mode) noexcept;

}  // namespace lanes
}  // namespace vossfilters

#endif
