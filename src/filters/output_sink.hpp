// Where a kernel puts the values of index i. A sink is called once per index,
// in increasing index order, with the band-pass value and the value that
// becomes output[i]; it must write output[i] before it returns, as the next
// steps may read it back as input (one array for input and output).
#ifndef VOSSFILTERS_FILTERS_OUTPUT_SINK_HPP
#define VOSSFILTERS_FILTERS_OUTPUT_SINK_HPP

#include <cstddef>

namespace vossfilters {

// The entry points' sink: each value rounded to the nearest float.
struct FloatOutput {
    float* output;

    void operator()(std::ptrdiff_t i, double /*bandPass*/, double value) const noexcept {
        output[i] = static_cast<float>(value);
    }
};

}  // namespace vossfilters

#endif
