// The many-series driver for the library's own callers (the grouped runs):
// independent series on strided arrays of floats or doubles, run as
// VossFiltersRunCalls runs its calls (many.cpp): the series of one lane kind
// together in vector lanes, longest first, the others one by one through the
// batch kernels. Each output holds exactly the floats (or widened doubles)
// of its series' batch call.
#ifndef VOSSFILTERS_INTERFACE_SERIES_CALLS_HPP
#define VOSSFILTERS_INTERFACE_SERIES_CALLS_HPP

#include <cstddef>
#include <cstdint>

#include "vossfilters_stream.h"

namespace vossfilters {

// One series: value i is input[i * inputStride] and goes to
// output[i * outputStride] (strides in values, of the types `values` says:
// VOSSFILTERS_FLOAT32 ... _FLOAT64). In place when input is output, of one
// type and stride. kind and values are known ones, the pointers not NULL
// when count > 0.
struct SeriesCall {
    const void* input;
    std::ptrdiff_t inputStride;
    void* output;
    std::ptrdiff_t outputStride;
    std::int32_t values;
    std::int32_t kind;
    std::int32_t period;
    std::int32_t predict;
    std::ptrdiff_t count;  // <= 0: nothing read or written
    VossFiltersStreamStatus status;  // written: OK, or why this series failed (its output untouched)
};

// Runs calls[0 .. callCount), setting each one's status. The caller holds
// the floating-point guard (FloatingPointEnvironment) around it.
void RunSeriesCalls(SeriesCall* calls, std::ptrdiff_t callCount) noexcept;

}  // namespace vossfilters

#endif
