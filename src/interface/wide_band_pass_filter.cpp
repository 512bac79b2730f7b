#include "vossfilters.h"

#include "../filters/series.hpp"
#include "fp_environment.hpp"
#include "working_memory.hpp"

extern "C" VOSSFILTERS_API void VOSSFILTERS_CALL WideBandPassFilter(const float* input,
                                                                    int32_t period, int32_t count,
                                                                    float* output) {
    using namespace vossfilters;
    if (count <= 0) return;
    if (count <= warmUpLength) {  // nothing but leading zeros
        FillZeros(output, count);
        return;
    }
    WorkingMemory memory(static_cast<std::uint64_t>(count));
    if (!memory) return;
    // Everything from here on computes; the zeros above are plain stores.
    const FloatingPointEnvironment environment;
    const BandPassCoefficients coefficients = ComputeBandPassCoefficients(period);
    WideBandPassSeries(input, count, coefficients, memory.data(), output);
}
