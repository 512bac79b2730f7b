// A kernel sink for the tests: writes the rounded output as the entry points
// do, and keeps every double the kernel hands over.
#ifndef VOSSFILTERS_TESTS_RECORDING_SINK_HPP
#define VOSSFILTERS_TESTS_RECORDING_SINK_HPP

#include <cstddef>

namespace testing_sinks {

struct RecordingSink {
    float* output;
    double* bandPass;
    double* value;

    void operator()(std::ptrdiff_t i, double bandPassValue, double outputValue) const noexcept {
        bandPass[i] = bandPassValue;
        value[i] = outputValue;
        output[i] = static_cast<float>(outputValue);
    }
};

}  // namespace testing_sinks

#endif
