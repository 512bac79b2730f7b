// The chunk kernels of the AVX path, compiled for AVX whatever the build's
// baseline and run where the processor has it; lane_chunks.hpp.
#include "lane_kernels.hpp"

#if VOSSFILTERS_LANES && VOSSFILTERS_AVX
template vossfilters::lanes::ChunkFn
vossfilters::lanes::PathChunk<vossfilters::lanes::AvxKernels, VOSSFILTERS_LANES_RECORD != 0>(int, int, int) noexcept;
#endif
