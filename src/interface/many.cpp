// The exported many-series functions: a batch of calls, a strided 2-D array
// and one bar for many open streams.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "band_pass.hpp"
#include "fp_environment.hpp"
#include "stream_state.hpp"
#include "voss_series.hpp"
#include "vossfilters_stream.h"
#include "wide_band_pass_series.hpp"

namespace {

using vossfilters::BandPassCoefficients;
using vossfilters::ComputeBandPassCoefficients;
using vossfilters::FloatingPointEnvironment;

#define VF_EXPORT extern "C" VOSSFILTERS_STREAM_API VossFiltersStreamStatus VOSSFILTERS_STREAM_CALL

bool KnownKind(std::int32_t kind) {
    return kind == VOSSFILTERS_STREAM_WIDE_BAND_PASS || kind == VOSSFILTERS_STREAM_VOSS;
}

// One series of count >= 1 values, as the batch call runs it.
VossFiltersStreamStatus RunSeries(std::int32_t kind, std::int32_t period, std::int32_t predict,
                                  const float* input, std::ptrdiff_t count, float* output) noexcept {
    const BandPassCoefficients c = ComputeBandPassCoefficients(period);
    if (kind == VOSSFILTERS_STREAM_WIDE_BAND_PASS) {
        vossfilters::WideBandPassSeries(input, count, c, output);
        return VOSSFILTERS_STREAM_OK;
    }
    return vossfilters::VossSeries(input, count, predict, c, output) ? VOSSFILTERS_STREAM_OK
                                                                      : VOSSFILTERS_STREAM_ERROR_NO_MEMORY;
}

VossFiltersStreamStatus RunOne(VossFiltersCall& call) noexcept {
    if (call.count <= 0) return VOSSFILTERS_STREAM_OK;
    if (call.input == nullptr || call.output == nullptr) return VOSSFILTERS_STREAM_ERROR_NULL;
    if (!KnownKind(call.kind)) return VOSSFILTERS_STREAM_ERROR_ARGUMENT;
    return RunSeries(call.kind, call.period, call.predict, call.input, call.count, call.output);
}

}  // namespace

VF_EXPORT VossFiltersRunCalls(VossFiltersCall* calls, int32_t callCount) {
    if (callCount < 0) return VOSSFILTERS_STREAM_ERROR_ARGUMENT;
    if (callCount == 0) return VOSSFILTERS_STREAM_OK;
    if (calls == nullptr) return VOSSFILTERS_STREAM_ERROR_NULL;
    const FloatingPointEnvironment environment;
    VossFiltersStreamStatus first = VOSSFILTERS_STREAM_OK;
    for (std::int32_t k = 0; k < callCount; ++k) {
        calls[k].status = RunOne(calls[k]);
        if (first == VOSSFILTERS_STREAM_OK) first = calls[k].status;
    }
    return first;
}

VF_EXPORT VossFiltersRunStrided(int32_t kind, int32_t period, int32_t predict, int32_t count, int32_t series,
                                const float* input, ptrdiff_t inputTimeStride, ptrdiff_t inputSeriesStride,
                                float* output, ptrdiff_t outputTimeStride, ptrdiff_t outputSeriesStride) {
    if (!KnownKind(kind) || series < 0) return VOSSFILTERS_STREAM_ERROR_ARGUMENT;
    if (count <= 0 || series == 0) return VOSSFILTERS_STREAM_OK;
    if (input == nullptr || output == nullptr) return VOSSFILTERS_STREAM_ERROR_NULL;
    // Each series gathered into a contiguous copy, filtered in place there
    // when the caller's arrays are one (the in-place rule), and scattered.
    const bool inPlace = input == output && inputTimeStride == outputTimeStride &&
                         inputSeriesStride == outputSeriesStride;
    const auto n = static_cast<std::size_t>(count);
    float* const buffer = static_cast<float*>(std::malloc(2 * n * sizeof(float)));
    if (buffer == nullptr) return VOSSFILTERS_STREAM_ERROR_NO_MEMORY;
    float* const filtered = inPlace ? buffer : buffer + n;
    const FloatingPointEnvironment environment;
    VossFiltersStreamStatus status = VOSSFILTERS_STREAM_OK;
    for (std::int32_t s = 0; s < series && status == VOSSFILTERS_STREAM_OK; ++s) {
        const float* in = input + s * inputSeriesStride;
        for (std::size_t i = 0; i < n; ++i) buffer[i] = in[static_cast<std::ptrdiff_t>(i) * inputTimeStride];
        status = RunSeries(kind, period, predict, buffer, count, filtered);
        float* out = output + s * outputSeriesStride;
        if (status == VOSSFILTERS_STREAM_OK) {
            for (std::size_t i = 0; i < n; ++i) out[static_cast<std::ptrdiff_t>(i) * outputTimeStride] = filtered[i];
        }
    }
    std::free(buffer);
    return status;
}

VF_EXPORT VossFiltersStreamUpdateEach(VossFiltersStream* const* streams, int32_t streamCount, const float* values,
                                      float* results) {
    if (streamCount < 0) return VOSSFILTERS_STREAM_ERROR_ARGUMENT;
    if (streamCount == 0) return VOSSFILTERS_STREAM_OK;
    if (streams == nullptr || values == nullptr || results == nullptr) return VOSSFILTERS_STREAM_ERROR_NULL;
    for (std::int32_t k = 0; k < streamCount; ++k) {
        if (streams[k] == nullptr) return VOSSFILTERS_STREAM_ERROR_NULL;
    }
    for (std::int32_t k = 0; k < streamCount; ++k) {
        if (!vossfilters::stream::IsOpen(streams[k])) return VOSSFILTERS_STREAM_ERROR_ARGUMENT;
    }
    const FloatingPointEnvironment environment;
    for (std::int32_t k = 0; k < streamCount; ++k) {
        vossfilters::stream::Feed(streams[k], &values[k], 1, &results[k]);
    }
    return VOSSFILTERS_STREAM_OK;
}
