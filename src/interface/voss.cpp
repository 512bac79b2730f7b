#include "vossfilters.h"

#include "../filters/series.hpp"
#include "fp_environment.hpp"
#include "working_memory.hpp"

extern "C" VOSSFILTERS_API void VOSSFILTERS_CALL Voss(const float* input, int32_t period,
                                                      int32_t predict, int32_t count,
                                                      float* output) {
    using namespace vossfilters;
    if (count <= 0) return;
    // 64-bit, so 3 * predict cannot overflow for any int32 predict.
    const std::int64_t order = 3 * static_cast<std::int64_t>(predict);
    // predict <= -1 is defined as all zeros; with order + 5 >= count every
    // element is a leading zero. Neither needs working memory or input.
    if (order < 0 || order + warmUpLength >= count) {
        FillZeros(output, count);
        return;
    }
    const std::uint64_t samples = static_cast<std::uint64_t>(count);
    WorkingMemory memory(2 * samples + static_cast<std::uint64_t>(order));
    if (!memory) return;
    double* const bandPass = memory.data();
    double* const voss = bandPass + count;
    double* const weights = voss + count;
    // Everything from here on computes; the zeros above are plain stores.
    const FloatingPointEnvironment environment;
    const BandPassCoefficients coefficients = ComputeBandPassCoefficients(period);
    VossSeries(input, count, static_cast<std::ptrdiff_t>(order), coefficients, bandPass, voss,
               weights, output);
}
