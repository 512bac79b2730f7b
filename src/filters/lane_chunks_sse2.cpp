// The chunk kernels of the baseline path (SSE2 on x86, SIMD128 on
// WebAssembly, the compiler's portable vectors elsewhere); lane_chunks.hpp.
#include "lane_kernels.hpp"

#if VOSSFILTERS_LANES
template vossfilters::lanes::ChunkFn
vossfilters::lanes::PathChunk<vossfilters::lanes::Sse2Kernels, VOSSFILTERS_LANES_RECORD != 0>(int, int, int) noexcept;
#endif
