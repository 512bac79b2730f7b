// The floor the library's entry points are measured against, with the
// band-pass entry point's signature. The other baseline, the literal reading
// (each working series a heap block of its own, every value read back from
// its series, every Voss weight divided out where it is used), is the tests'
// reference kernel, tests/support/reference_filters.hpp.
//
// FloorBandPass: the band-pass recursion alone, its two previous values held
// in locals, no working memory, each value rounded straight into output. No
// exact band-pass can run faster: every step waits for the one before through
// a multiply, an add and a subtract.
#ifndef VOSSFILTERS_BENCH_BASELINES_HPP
#define VOSSFILTERS_BENCH_BASELINES_HPP

#include <cstdint>

namespace baseline {

void FloorBandPass(const float* input, std::int32_t period, std::int32_t count, float* output);

}  // namespace baseline

#endif
