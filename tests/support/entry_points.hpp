// The two filters as one callable pair, whether they are the linked exports,
// pointers a host found at run time or the reference kernels; and what every
// call promises about the front of its output.
#ifndef VOSSFILTERS_TESTS_ENTRY_POINTS_HPP
#define VOSSFILTERS_TESTS_ENTRY_POINTS_HPP

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "reference_filters.hpp"
#include "test_series.hpp"
#include "vossfilters.h"

namespace entry_points {

// The header's pointer types, as a host that loads the library uses them.
using WideBandPassFn = VossFiltersWideBandPassFilterFn;
using VossFn = VossFiltersVossFn;

struct Filters {
    WideBandPassFn wideBandPass;
    VossFn voss;

    // Voss when `useVoss`, otherwise WideBandPassFilter (`predict` unused).
    void operator()(bool useVoss, const float* input, std::int32_t period, std::int32_t predict,
                    std::int32_t count, float* output) const {
        if (useVoss) {
            voss(input, period, predict, count, output);
        } else {
            wideBandPass(input, period, count, output);
        }
    }
};

// The straightforward reference kernels as such a pair.
inline Filters ReferenceFilters() {
    return Filters{
        [](const float* input, std::int32_t period, std::int32_t count, float* output) {
            reference::WideBandPass(input, period, count, output);
        },
        [](const float* input, std::int32_t period, std::int32_t predict, std::int32_t count, float* output) {
            reference::Voss(input, period, predict, count, output);
        }};
}

// How many +0.0 a call writes before its first filter value: 5 for the
// band-pass and for predict 0, 3 * predict + 5 for Voss, every element for
// predict < 0; never more than count, none for count <= 0.
inline std::int64_t LeadingZeros(bool voss, std::int32_t predict, std::int32_t count) {
    std::int64_t lead = 5;
    if (voss) lead = predict < 0 ? count : 3 * static_cast<std::int64_t>(predict) + 5;
    return std::max<std::int64_t>(0, std::min<std::int64_t>(lead, count));
}

// Equal bits, or both NaN (which NaN payload survives an operation on two
// NaNs depends on operand order, which the compiler may swap).
inline bool SameValue(float a, float b) {
    return testing_series::Bits(a) == testing_series::Bits(b) || (std::isnan(a) && std::isnan(b));
}

}  // namespace entry_points

#endif
