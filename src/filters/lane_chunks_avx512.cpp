// The chunk kernels of the AVX-512 path, compiled for AVX-512F whatever the
// build's baseline and run where the processor has it.
// lane_chunks.hpp says which files build which kernels.
#include "lane_kernels.hpp"

#if !defined(VOSSFILTERS_LANES_RECORD)
#define VOSSFILTERS_LANES_RECORD 0
#endif

#if VOSSFILTERS_LANES && VOSSFILTERS_LANES_AVX512

namespace vossfilters {
namespace lanes {

template <bool Record>
ChunkFn Avx512Chunk(int vectors, int kind, int mode) noexcept {
    return PathChunk<Avx512Kernels, 2, Record>(vectors, kind, mode);
}

template ChunkFn Avx512Chunk<VOSSFILTERS_LANES_RECORD != 0>(int vectors, int kind, int mode) noexcept;

}  // namespace lanes
}  // namespace vossfilters

#endif
