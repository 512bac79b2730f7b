// The chunk kernels of the AVX-512 path, compiled for AVX-512F whatever
// the build's baseline and run where the processor has it; lane_chunks.hpp.
#include "lane_kernels.hpp"

#if VOSSFILTERS_LANES && VOSSFILTERS_LANES_AVX512
template vossfilters::lanes::ChunkFn
vossfilters::lanes::PathChunk<vossfilters::lanes::Avx512Kernels, VOSSFILTERS_LANES_RECORD != 0>(int, int, int) noexcept;
#endif
