// The exported many-series functions: a batch of calls, a strided 2-D array
// and one bar for many open streams. The calls and series that gain from it
// run in vector lanes, a group of one kind and order at a time
// (lane_engine.hpp); the rest, and everything when the lanes' working memory
// cannot be had, run one at a time through the batch kernels. Either way each
// output holds the batch call's floats.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "band_pass.hpp"
#include "fp_environment.hpp"
#include "lane_engine.hpp"
#include "series_calls.hpp"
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

// Why a Voss window of this order for count values cannot be had: its size
// cannot be represented (VossWindow's guard), or the heap refused it.
VossFiltersStreamStatus WindowFailure(std::int32_t predict, std::ptrdiff_t count) noexcept {
    const auto order = static_cast<std::uint64_t>(3 * static_cast<std::int64_t>(predict));
    const auto steps = static_cast<std::uint64_t>(count) - (order + vossfilters::warmUpLength);
    std::uint64_t span = order > static_cast<std::uint64_t>(vossfilters::kMinSpan) ? order : vossfilters::kMinSpan;
    if (span > steps) span = steps;
    constexpr std::uint64_t limit = static_cast<std::uint64_t>(PTRDIFF_MAX) / sizeof(double);
    return 2 * order + span > limit ? VOSSFILTERS_STREAM_ERROR_TOO_LARGE : VOSSFILTERS_STREAM_ERROR_NO_MEMORY;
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
                                                                      : WindowFailure(predict, count);
}

bool KnownValues(std::int32_t values) {
    return (values & ~(VOSSFILTERS_INPUT_FLOAT64 | VOSSFILTERS_OUTPUT_FLOAT64)) == 0;
}

VossFiltersStreamStatus Check(const VossFiltersCall& call) noexcept {
    if (call.count <= 0) return VOSSFILTERS_STREAM_OK;
    if (call.input == nullptr || call.output == nullptr) return VOSSFILTERS_STREAM_ERROR_NULL;
    if (!KnownKind(call.kind) || !KnownValues(call.values)) return VOSSFILTERS_STREAM_ERROR_ARGUMENT;
    return VOSSFILTERS_STREAM_OK;
}

// A series' arrays, each of floats or of doubles (then the float pointer is
// NULL), with its stride in values.
struct SeriesArrays {
    const float* input;
    const double* input64;
    std::ptrdiff_t inputStride;
    float* output;
    double* output64;
    std::ptrdiff_t outputStride;

    // Value i of the input as the float the batch call reads: a double
    // rounded as a cast rounds it.
    float In(std::ptrdiff_t i) const noexcept {
        return input64 != nullptr ? static_cast<float>(input64[i * inputStride]) : input[i * inputStride];
    }
    void Out(std::ptrdiff_t i, float value) const noexcept {
        if (output64 != nullptr) {
            output64[i * outputStride] = static_cast<double>(value);
        } else {
            output[i * outputStride] = value;
        }
    }
    // Floats of stride 1 both: the batch kernels' own arrays.
    bool Plain() const noexcept {
        return input64 == nullptr && output64 == nullptr && inputStride == 1 && outputStride == 1;
    }
    bool InPlace() const noexcept {
        if (inputStride != outputStride) return false;
        if (input64 != nullptr || output64 != nullptr) return input64 == output64;
        return input == output;
    }
};

// The arrays of series s of a strided array (or of a call, s 0), whose
// pointers are of the types `values` says.
SeriesArrays ArraysOf(std::int32_t values, const void* input, std::ptrdiff_t inputTimeStride,
                      std::ptrdiff_t inputSeriesStride, void* output, std::ptrdiff_t outputTimeStride,
                      std::ptrdiff_t outputSeriesStride, std::ptrdiff_t s) noexcept {
    SeriesArrays a{nullptr, nullptr, inputTimeStride, nullptr, nullptr, outputTimeStride};
    if ((values & VOSSFILTERS_INPUT_FLOAT64) != 0) {
        a.input64 = static_cast<const double*>(input) + s * inputSeriesStride;
    } else {
        a.input = static_cast<const float*>(input) + s * inputSeriesStride;
    }
    if ((values & VOSSFILTERS_OUTPUT_FLOAT64) != 0) {
        a.output64 = static_cast<double*>(output) + s * outputSeriesStride;
    } else {
        a.output = static_cast<float*>(output) + s * outputSeriesStride;
    }
    return a;
}

SeriesArrays ArraysOf(const VossFiltersCall& c) noexcept {
    return ArraysOf(c.values, c.input, 1, 0, c.output, 1, 0, 0);
}

// Floats for a series that does not run on its own arrays: 2 * count.
float* AloneBuffer(std::ptrdiff_t count, VossFiltersStreamStatus& status) noexcept {
    const auto n = static_cast<std::size_t>(count);
    if (n > SIZE_MAX / (2 * sizeof(float))) {
        status = VOSSFILTERS_STREAM_ERROR_TOO_LARGE;
        return nullptr;
    }
    auto* const buffer = static_cast<float*>(std::malloc(2 * n * sizeof(float)));
    status = buffer != nullptr ? VOSSFILTERS_STREAM_OK : VOSSFILTERS_STREAM_ERROR_NO_MEMORY;
    return buffer;
}

// One series of count >= 1 values alone: straight through the batch kernels
// when its arrays are theirs, else through a float copy of its input (in
// place there when its arrays are one), the results copied out. buffer:
// AloneBuffer's floats, or NULL when the arrays are Plain.
VossFiltersStreamStatus RunAlone(std::int32_t kind, std::int32_t period, std::int32_t predict, std::ptrdiff_t count,
                                 const SeriesArrays& a, float* buffer) noexcept {
    if (a.Plain()) return RunSeries(kind, period, predict, a.input, count, a.output);
    float* const filtered = a.InPlace() ? buffer : buffer + count;
    for (std::ptrdiff_t i = 0; i < count; ++i) buffer[i] = a.In(i);
    const VossFiltersStreamStatus status = RunSeries(kind, period, predict, buffer, count, filtered);
    if (status == VOSSFILTERS_STREAM_OK) {
        for (std::ptrdiff_t i = 0; i < count; ++i) a.Out(i, filtered[i]);
    }
    return status;
}

// A call of a batch (VossFiltersCall, or the library's own SeriesCall) as
// the driver takes it.
struct CallView {
    std::int32_t kind;
    std::int32_t period;
    std::int32_t predict;
    std::int32_t values;
    std::ptrdiff_t count;
    SeriesArrays arrays;
};

CallView ViewOf(const VossFiltersCall& c) noexcept {
    return CallView{c.kind, c.period, c.predict, c.values, c.count, ArraysOf(c)};
}

CallView ViewOf(const vossfilters::SeriesCall& c) noexcept {
    return CallView{c.kind, c.period, c.predict, c.values, c.count,
                    ArraysOf(c.values, c.input, c.inputStride, 0, c.output, c.outputStride, 0, 0)};
}

// A call alone, with a buffer of its own where it needs one.
VossFiltersStreamStatus RunCallAlone(const CallView& c) noexcept {
    const SeriesArrays& a = c.arrays;
    if (a.Plain()) return RunAlone(c.kind, c.period, c.predict, c.count, a, nullptr);
    VossFiltersStreamStatus status = VOSSFILTERS_STREAM_OK;
    float* const buffer = AloneBuffer(c.count, status);
    if (buffer == nullptr) return status;
    status = RunAlone(c.kind, c.period, c.predict, c.count, a, buffer);
    std::free(buffer);
    return status;
}

#if VOSSFILTERS_LANES
// A lane job on a series' arrays.
vossfilters::lanes::LaneJob JobOf(const SeriesArrays& a, std::int32_t period, std::ptrdiff_t count) noexcept {
    vossfilters::lanes::LaneJob job{a.input, a.inputStride, a.output, a.outputStride, nullptr, nullptr, period, count};
    job.input64 = a.input64;
    job.output64 = a.output64;
    return job;
}
#endif

#if VOSSFILTERS_LANES
namespace lanes = vossfilters::lanes;

// The lane group of a series, or 0 when it runs alone: Voss below predict -1,
// above the lanes' longest order or where lanes gain nothing, and series with
// nothing but leading zeros (cheaper alone).
int LaneKind(std::int32_t kind, std::int32_t predict, std::ptrdiff_t count) noexcept {
    int laneKind = lanes::kBandPassKind;
    if (kind == VOSSFILTERS_STREAM_VOSS) {
        const std::int64_t order = 3 * static_cast<std::int64_t>(predict);
        if (order < 0 || order > lanes::kMaxLaneOrder || !lanes::LanesGain(order)) return 0;
        laneKind = lanes::VossKind(order);
    }
    return count > lanes::FirstStepped(laneKind) ? laneKind : 0;
}
#endif

// A call that is checked and has values to write.
struct Pending {
    std::ptrdiff_t call;
    int laneKind;
    std::ptrdiff_t count;
};

// Runs the checked calls: those of one lane kind together, longest first,
// when there are two or more, the others one by one. Out of line, so that
// all of its arithmetic happens while the caller's guard holds the
// floating-point environment.
// Calls of either batch (VossFiltersCall or SeriesCall) as the driver
// reads them: call k's view, and its status.
struct Calls {
    void* calls;
    CallView (*view)(const void* calls, std::ptrdiff_t k) noexcept;
    VossFiltersStreamStatus* (*status)(void* calls, std::ptrdiff_t k) noexcept;

    template <typename Call>
    static Calls Of(Call* calls) noexcept {
        return Calls{calls,
                     [](const void* c, std::ptrdiff_t k) noexcept { return ViewOf(static_cast<const Call*>(c)[k]); },
                     [](void* c, std::ptrdiff_t k) noexcept { return &static_cast<Call*>(c)[k].status; }};
    }
    CallView View(std::ptrdiff_t k) const noexcept { return view(calls, k); }
    VossFiltersStreamStatus& Status(std::ptrdiff_t k) const noexcept { return *status(calls, k); }
};

VOSSFILTERS_NOINLINE void RunChecked(const Calls& calls, std::ptrdiff_t callCount) noexcept {
#if VOSSFILTERS_LANES
    const auto n = static_cast<std::size_t>(callCount);
    // (On 32-bit targets the bytes of 2^31 calls are not a size.)
    constexpr std::size_t perCall = sizeof(Pending) + sizeof(lanes::LaneJob);
    void* const memory = n <= SIZE_MAX / perCall ? std::malloc(n * perCall) : nullptr;
    if (memory != nullptr) {
        auto* const jobs = static_cast<lanes::LaneJob*>(memory);
        auto* const pending = reinterpret_cast<Pending*>(jobs + n);
        std::ptrdiff_t waiting = 0;
        for (std::ptrdiff_t k = 0; k < callCount; ++k) {
            const CallView c = calls.View(k);
            if (calls.Status(k) != VOSSFILTERS_STREAM_OK || c.count <= 0) continue;
            const int laneKind = c.values == 0 || lanes::kLaneDoubles ? LaneKind(c.kind, c.predict, c.count) : 0;
            if (laneKind == 0) {
                calls.Status(k) = RunCallAlone(c);
            } else {
                pending[waiting++] = Pending{k, laneKind, c.count};
            }
        }
        const auto before = [](const Pending& a, const Pending& b) {
            if (a.laneKind != b.laneKind) return a.laneKind < b.laneKind;
            if (a.count != b.count) return a.count > b.count;
            return a.call < b.call;
        };
        // (Calls of one kind and count, as a table's groups often are, come
        // in order already.)
        if (!std::is_sorted(pending, pending + waiting, before)) std::sort(pending, pending + waiting, before);
        for (std::ptrdiff_t g = 0; g < waiting;) {
            std::ptrdiff_t end = g + 1;
            while (end < waiting && pending[end].laneKind == pending[g].laneKind) ++end;
            bool done = false;
            if (end - g >= 2) {
                for (std::ptrdiff_t k = g; k < end; ++k) {
                    const CallView c = calls.View(pending[k].call);
                    jobs[k - g] = JobOf(c.arrays, c.period, c.count);
                }
                done = lanes::RunGroup<false>(lanes::LanePath::kBest, pending[g].laneKind, jobs, end - g);
            }
            for (std::ptrdiff_t k = g; k < end && !done; ++k) {
                calls.Status(pending[k].call) = RunCallAlone(calls.View(pending[k].call));
            }
            g = end;
        }
        std::free(memory);
        return;
    }
#endif
    for (std::ptrdiff_t k = 0; k < callCount; ++k) {
        const CallView c = calls.View(k);
        if (calls.Status(k) != VOSSFILTERS_STREAM_OK || c.count <= 0) continue;
        calls.Status(k) = RunCallAlone(c);
    }
}

// The strided series one by one (RunAlone: through a contiguous float copy
// unless the series are floats of stride 1).
VOSSFILTERS_NOINLINE VossFiltersStreamStatus RunStridedAlone(std::int32_t values, std::int32_t kind,
                                                             std::int32_t period, std::int32_t predict,
                                                             std::int32_t count, std::int32_t series,
                                                             const void* input, std::ptrdiff_t inputTimeStride,
                                                             std::ptrdiff_t inputSeriesStride, void* output,
                                                             std::ptrdiff_t outputTimeStride,
                                                             std::ptrdiff_t outputSeriesStride) noexcept {
    VossFiltersStreamStatus status = VOSSFILTERS_STREAM_OK;
    float* const buffer = AloneBuffer(count, status);
    if (buffer == nullptr) return status;
    for (std::int32_t s = 0; s < series && status == VOSSFILTERS_STREAM_OK; ++s) {
        const SeriesArrays a = ArraysOf(values, input, inputTimeStride, inputSeriesStride, output,
                                        outputTimeStride, outputSeriesStride, s);
        status = RunAlone(kind, period, predict, count, a, buffer);
    }
    std::free(buffer);
    return status;
}

// The strided series in lanes, reading and writing with the caller's
// strides; false when they do not run in lanes (nothing written).
VOSSFILTERS_NOINLINE bool RunStridedLanes(std::int32_t values, std::int32_t kind, std::int32_t period,
                                          std::int32_t predict, std::int32_t count, std::int32_t series,
                                          const void* input, std::ptrdiff_t inputTimeStride,
                                          std::ptrdiff_t inputSeriesStride, void* output,
                                          std::ptrdiff_t outputTimeStride,
                                          std::ptrdiff_t outputSeriesStride) noexcept {
#if VOSSFILTERS_LANES
    const int laneKind = values == 0 || lanes::kLaneDoubles ? LaneKind(kind, predict, count) : 0;
    if (laneKind == 0 || series < 2) return false;
    const auto n = static_cast<std::size_t>(series);
    if (n > SIZE_MAX / sizeof(lanes::LaneJob)) return false;
    auto* const jobs = static_cast<lanes::LaneJob*>(std::malloc(n * sizeof(lanes::LaneJob)));
    if (jobs == nullptr) return false;
    for (std::int32_t s = 0; s < series; ++s) {
        jobs[s] = JobOf(ArraysOf(values, input, inputTimeStride, inputSeriesStride, output, outputTimeStride,
                                 outputSeriesStride, s),
                        period, count);
    }
    // Rows of adjacent series: their groups in turn, a stretch of rows at a
    // time (RunRows).
    const bool rows = lanes::kDirectKernels && inputSeriesStride == 1 && outputSeriesStride == 1 &&
                      (values == VOSSFILTERS_FLOAT32 || values == VOSSFILTERS_FLOAT64);
    const bool done = rows ? lanes::RunRows<false>(lanes::LanePath::kBest, laneKind, jobs, series)
                           : lanes::RunGroup<false>(lanes::LanePath::kBest, laneKind, jobs, series);
    std::free(jobs);
    return done;
#else
    (void)values, (void)kind, (void)period, (void)predict, (void)count, (void)series, (void)input;
    (void)inputTimeStride, (void)inputSeriesStride, (void)output, (void)outputTimeStride, (void)outputSeriesStride;
    return false;
#endif
}

}  // namespace

void vossfilters::RunSeriesCalls(SeriesCall* calls, std::ptrdiff_t callCount) noexcept {
    RunChecked(Calls::Of(calls), callCount);
}

VF_EXPORT VossFiltersRunCalls(VossFiltersCall* calls, int32_t callCount) {
    if (callCount < 0) return VOSSFILTERS_STREAM_ERROR_ARGUMENT;
    if (callCount == 0) return VOSSFILTERS_STREAM_OK;
    if (calls == nullptr) return VOSSFILTERS_STREAM_ERROR_NULL;
    for (std::int32_t k = 0; k < callCount; ++k) calls[k].status = Check(calls[k]);
    {
        const FloatingPointEnvironment environment;
        RunChecked(Calls::Of(calls), callCount);
    }
    for (std::int32_t k = 0; k < callCount; ++k) {
        if (calls[k].status != VOSSFILTERS_STREAM_OK) return calls[k].status;
    }
    return VOSSFILTERS_STREAM_OK;
}

VF_EXPORT VossFiltersRunStridedTyped(int32_t values, int32_t kind, int32_t period, int32_t predict, int32_t count,
                                     int32_t series, const void* input, ptrdiff_t inputTimeStride,
                                     ptrdiff_t inputSeriesStride, void* output, ptrdiff_t outputTimeStride,
                                     ptrdiff_t outputSeriesStride) {
    if (!KnownKind(kind) || !KnownValues(values) || series < 0) return VOSSFILTERS_STREAM_ERROR_ARGUMENT;
    if (count <= 0 || series == 0) return VOSSFILTERS_STREAM_OK;
    if (input == nullptr || output == nullptr) return VOSSFILTERS_STREAM_ERROR_NULL;
    const FloatingPointEnvironment environment;
    if (RunStridedLanes(values, kind, period, predict, count, series, input, inputTimeStride, inputSeriesStride,
                        output, outputTimeStride, outputSeriesStride)) {
        return VOSSFILTERS_STREAM_OK;
    }
    return RunStridedAlone(values, kind, period, predict, count, series, input, inputTimeStride, inputSeriesStride,
                           output, outputTimeStride, outputSeriesStride);
}

VF_EXPORT VossFiltersRunStrided(int32_t kind, int32_t period, int32_t predict, int32_t count, int32_t series,
                                const float* input, ptrdiff_t inputTimeStride, ptrdiff_t inputSeriesStride,
                                float* output, ptrdiff_t outputTimeStride, ptrdiff_t outputSeriesStride) {
    return VossFiltersRunStridedTyped(0, kind, period, predict, count, series, input, inputTimeStride,
                                      inputSeriesStride, output, outputTimeStride, outputSeriesStride);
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
