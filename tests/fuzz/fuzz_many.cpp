// Fuzz target for the stream library's many-series functions, through its
// exports: random batches of short series against the batch call of each.
// The first byte picks the form and the number of series:
//
//   even: a batch of 1 + (byte / 2) % 40 calls, each described by 4 bytes:
//         flags (bit 0 Voss, bit 1 in place, bit 2 reads the input of the
//         call before, bit 3 doubles in and out), period (signed byte; -128 to -126 select 0,
//         INT32_MIN and INT32_MAX), predict ((byte % 24) - 4, or 129 for
//         0xFF), count (0 to 254; 255 gives -1);
//   odd:  a strided array of 1 + (byte / 2) % 40 series, described by 4
//         bytes: flags (bit 0 Voss, bit 1 in place, bit 2 time-major, bit 3
//         a negative series stride, bit 4 doubles in and out), period,
//         predict, count as above.
//
// The rest are values, 2 bytes each (a float's high half: sign, exponent,
// high mantissa; NaN and infinity included), shared out to the series in
// turn. Doubles in are those floats times 1 + 2^-30, which rounds back to
// them. Every output must be the batch call's floats bit for bit (any NaN for
// any NaN; doubles out widened), nothing past a series may change, and the
// status must be ok. A
// failed check prints what differs and aborts, so libFuzzer keeps the input.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "vossfilters.h"
#include "vossfilters_stream.h"

namespace {

constexpr float kSentinel = -12345.5f;
constexpr std::size_t kGuard = 3;

[[noreturn]] void Fail(const char* what, long long a = 0, long long b = 0) {
    std::fprintf(stderr, "FAILED: %s (%lld, %lld)\n", what, a, b);
    std::abort();
}

bool Same(float a, float b) {
    std::uint32_t x, y;
    std::memcpy(&x, &a, 4);
    std::memcpy(&y, &b, 4);
    return x == y || (std::isnan(a) && std::isnan(b));
}

struct Series {
    bool voss, inPlace, sharesInput, doubles;
    std::int32_t period, predict, count;
};

Series Describe(const std::uint8_t* d) {
    Series s{};
    s.voss = (d[0] & 1) != 0;
    s.inPlace = (d[0] & 2) != 0;
    s.sharesInput = (d[0] & 4) != 0;
    s.doubles = (d[0] & 8) != 0;
    const auto period = static_cast<std::int8_t>(d[1]);
    s.period = period == -128   ? 0
               : period == -127 ? std::numeric_limits<std::int32_t>::min()
               : period == -126 ? std::numeric_limits<std::int32_t>::max()
                                : period;
    s.predict = d[2] == 0xFF ? 129 : d[2] % 24 - 4;
    s.count = d[3] == 255 ? -1 : d[3];
    return s;
}

// Values from the bytes after the descriptions, in turn, zeros past them.
struct Values {
    const std::uint8_t* data;
    std::size_t size, at = 0;
    float Next() {
        if (at + 2 > size) return 0.0f;
        const std::uint32_t bits = (static_cast<std::uint32_t>(data[at]) << 24) |
                                   (static_cast<std::uint32_t>(data[at + 1]) << 16);
        at += 2;
        float x;
        std::memcpy(&x, &bits, 4);
        return x;
    }
};

// A float as a double that rounds back to it.
double Nudged(float x) { return static_cast<double>(x) * (1.0 + 1.0 / 1073741824.0); }

std::vector<double> NudgedAll(const std::vector<float>& x) {
    std::vector<double> d(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) d[i] = Nudged(x[i]);
    return d;
}

// What the batch call writes for s from input (in place when asked).
std::vector<float> Expected(const Series& s, const std::vector<float>& input, bool inPlace) {
    std::vector<float> out = input;
    out.resize(input.size() + kGuard, kSentinel);
    if (!inPlace) std::fill(out.begin(), out.end(), kSentinel);
    if (s.count <= 0) return out;
    const float* in = inPlace ? out.data() : input.data();
    if (s.voss) {
        Voss(in, s.period, s.predict, s.count, out.data());
    } else {
        WideBandPassFilter(in, s.period, s.count, out.data());
    }
    return out;
}

void Calls(std::size_t n, const std::uint8_t* d, std::size_t size) {
    if (size < 4 * n) return;
    Values values{d + 4 * n, size - 4 * n};
    std::vector<Series> series(n);
    std::vector<std::vector<float>> inputs(n), outputs(n), expected(n);
    std::vector<VossFiltersCall> calls(n);
    std::vector<std::vector<double>> inputs64(n), outputs64(n);
    for (std::size_t k = 0; k < n; ++k) {
        Series& s = series[k];
        s = Describe(d + 4 * k);
        const std::size_t length = s.count > 0 ? static_cast<std::size_t>(s.count) : 0;
        // A shared input: the previous call's, when it has the length and
        // neither call writes it in place.
        const bool shared = s.sharesInput && k > 0 && !s.inPlace && !series[k - 1].inPlace &&
                            series[k - 1].count == s.count;
        if (shared) {
            inputs[k] = inputs[k - 1];
        } else {
            inputs[k].resize(length);
            for (float& x : inputs[k]) x = values.Next();
        }
        expected[k] = Expected(s, inputs[k], s.inPlace);
        outputs[k] = s.inPlace ? inputs[k] : std::vector<float>();
        outputs[k].resize(length + kGuard, kSentinel);
        if (!s.inPlace) std::fill(outputs[k].begin(), outputs[k].end(), kSentinel);
    }
    for (std::size_t k = 0; k < n; ++k) {
        const Series& s = series[k];
        const bool shared = s.sharesInput && k > 0 && !s.inPlace && !series[k - 1].inPlace &&
                            series[k - 1].count == s.count;
        const float* input = s.inPlace ? outputs[k].data() : (shared ? inputs[k - 1] : inputs[k]).data();
        float* output = outputs[k].data();
        if (s.doubles) {
            // Their own arrays: the widened sentinels past count.
            outputs64[k] = NudgedAll(outputs[k]);
            inputs64[k] = NudgedAll(inputs[k]);
            input = reinterpret_cast<const float*>(s.inPlace ? outputs64[k].data() : inputs64[k].data());
            output = reinterpret_cast<float*>(outputs64[k].data());
        }
        calls[k] = VossFiltersCall{input, output,
                                   s.voss ? VOSSFILTERS_STREAM_VOSS : VOSSFILTERS_STREAM_WIDE_BAND_PASS,
                                   s.period, s.predict, s.count, -99, s.doubles ? VOSSFILTERS_FLOAT64 : 0};
    }
    if (VossFiltersRunCalls(calls.data(), static_cast<std::int32_t>(n)) != VOSSFILTERS_STREAM_OK) Fail("batch status");
    for (std::size_t k = 0; k < n; ++k) {
        if (calls[k].status != VOSSFILTERS_STREAM_OK) Fail("call status", static_cast<long long>(k), calls[k].status);
        for (std::size_t i = 0; i < outputs[k].size(); ++i) {
            if (series[k].doubles) {
                // Past count (and in place, before the warm-up's zeros
                // everywhere) the array's own doubles.
                const double want = i < static_cast<std::size_t>(series[k].count > 0 ? series[k].count : 0)
                                        ? static_cast<double>(expected[k][i])
                                        : Nudged(expected[k][i]);
                const double got = outputs64[k][i];
                if (std::memcmp(&got, &want, sizeof got) != 0 && !(std::isnan(got) && std::isnan(want))) {
                    Fail("double call output differs", static_cast<long long>(k), static_cast<long long>(i));
                }
            } else if (!Same(outputs[k][i], expected[k][i])) {
                Fail("call output differs", static_cast<long long>(k), static_cast<long long>(i));
            }
        }
    }
}

void Strided(std::size_t n, const std::uint8_t* d, std::size_t size) {
    if (size < 4) return;
    const Series s = Describe(d);
    const bool timeMajor = (d[0] & 4) != 0, reversed = (d[0] & 8) != 0;
    Values values{d + 4, size - 4};
    const std::ptrdiff_t count = s.count > 0 ? s.count : 0, series = static_cast<std::ptrdiff_t>(n);
    const std::ptrdiff_t timeStride = timeMajor ? series : 1;
    std::ptrdiff_t seriesStride = timeMajor ? 1 : count, origin = 0;
    if (reversed) {
        origin = (series - 1) * (timeMajor ? 1 : count);
        seriesStride = -seriesStride;
    }
    std::vector<float> input(static_cast<std::size_t>(series * count) + 1, kSentinel);
    std::vector<float> output = s.inPlace ? input : std::vector<float>(input.size(), kSentinel);
    std::vector<float> expected = output;
    for (std::ptrdiff_t k = 0; k < series; ++k) {
        std::vector<float> one(static_cast<std::size_t>(count));
        for (float& x : one) x = values.Next();
        const std::vector<float> result = Expected(s, one, s.inPlace);
        for (std::ptrdiff_t i = 0; i < count; ++i) {
            const auto at = static_cast<std::size_t>(origin + i * timeStride + k * seriesStride);
            input[at] = one[static_cast<std::size_t>(i)];
            expected[at] = result[static_cast<std::size_t>(i)];
        }
    }
    if (s.inPlace) output = input;
    const std::int32_t kind = s.voss ? VOSSFILTERS_STREAM_VOSS : VOSSFILTERS_STREAM_WIDE_BAND_PASS;
    if ((d[0] & 16) != 0) {
        const std::vector<double> input64 = NudgedAll(input);
        std::vector<double> output64 = NudgedAll(output);
        double* const out = output64.data() + origin;
        const VossFiltersStreamStatus status = VossFiltersRunStridedTyped(
            VOSSFILTERS_FLOAT64, kind, s.period, s.predict, s.count, static_cast<std::int32_t>(series),
            s.inPlace ? out : input64.data() + origin, timeStride, seriesStride, out, timeStride, seriesStride);
        if (status != VOSSFILTERS_STREAM_OK) Fail("strided status", status);
        for (std::size_t i = 0; i < output64.size(); ++i) {
            // Written elements are widened floats; the others keep their doubles.
            const double got = output64[i];
            const double written = static_cast<double>(expected[i]), kept = Nudged(expected[i]);
            const bool same = std::memcmp(&got, &written, sizeof got) == 0 ||
                              std::memcmp(&got, &kept, sizeof got) == 0 || (std::isnan(got) && std::isnan(written));
            if (!same) Fail("double strided output differs", static_cast<long long>(i));
        }
        return;
    }
    float* const out = output.data() + origin;
    const VossFiltersStreamStatus status =
        VossFiltersRunStrided(kind, s.period, s.predict, s.count, static_cast<std::int32_t>(series),
                              s.inPlace ? out : input.data() + origin, timeStride, seriesStride, out, timeStride,
                              seriesStride);
    if (status != VOSSFILTERS_STREAM_OK) Fail("strided status", status);
    for (std::size_t i = 0; i < output.size(); ++i) {
        if (!Same(output[i], expected[i])) Fail("strided output differs", static_cast<long long>(i));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t n = 1 + (data[0] / 2) % 40;
    if (data[0] % 2 == 0) {
        Calls(n, data + 1, size - 1);
    } else {
        Strided(n, data + 1, size - 1);
    }
    return 0;
}
