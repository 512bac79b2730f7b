// Fuzz target for the stream library's grouped runs (VossFiltersRunGrouped),
// through its exports: a random long table against the batch call of each
// group's series. The input is
//
//   byte 0: bit 0 Voss, bit 1 in place, bit 2 doubles in, bit 3 doubles out
//           (in place: doubles when either), bit 4 from the first valid value,
//           bit 5 warm-up NaN, bit 6 two columns (else one), bit 7 the groups
//           split among three calls at the points bytes 6 and 7 give;
//   byte 1: groups, 0 to 23;
//   byte 2: period (signed; -128 to -126 select 0, INT32_MIN and INT32_MAX);
//   byte 3: predict ((byte % 24) - 4, or 129 for 0xFF); setting k takes
//           period + k and predict + k;
//   byte 4: settings, 1 to 3 (1 in place);
//   byte 5: rows, 0 to 255;
//   bytes 6, 7: the split points;
//   then a code per row: byte % (groups + 1) - 1 (so -1, a row of no
//   group, or a group), 0xFF a code out of range (groups);
//   then values, 2 bytes each (a float's high half), zeros past the end.
//
// Doubles in are those floats times 1 + 2^-30, which rounds back to them. With
// a code out of range every call must give VOSSFILTERS_STREAM_ERROR_GROUP_CODE
// and write nothing; otherwise every output is the batch call's float (a NaN
// for a NaN; doubles widened), the NaN the flags and missing keys write is the
// positive quiet NaN, and nothing past the table changes. A failed check
// prints what differs and aborts, so libFuzzer keeps the input.
#include <algorithm>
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

[[noreturn]] void Fail(const char* what, long long a = 0, long long b = 0) {
    std::fprintf(stderr, "FAILED: %s (%lld, %lld)\n", what, a, b);
    std::abort();
}

double Nudged(float x) { return static_cast<double>(x) * (1.0 + 1.0 / 1073741824.0); }

float ValueAt(const std::uint8_t* data, std::size_t size, std::size_t i) {
    if (2 * i + 2 > size) return 0.0f;
    const std::uint32_t bits = (static_cast<std::uint32_t>(data[2 * i]) << 24) |
                               (static_cast<std::uint32_t>(data[2 * i + 1]) << 16);
    float x;
    std::memcpy(&x, &bits, 4);
    return x;
}

std::int32_t Period(std::uint8_t byte) {
    const auto p = static_cast<std::int8_t>(byte);
    return p == -128 ? 0
           : p == -127 ? std::numeric_limits<std::int32_t>::min()
           : p == -126 ? std::numeric_limits<std::int32_t>::max()
                       : p;
}

// Setting k's period and predict: the next ones, the edges kept.
std::int32_t Step(std::int32_t x, std::int32_t k) {
    return x > std::numeric_limits<std::int32_t>::max() - k ? x : x + k;
}

// Element e (of settings x rows x columns) as written: a float, widened
// when the output is doubles; its bits of either width.
std::uint64_t BitsOf(const std::vector<unsigned char>& bytes, bool doubles, std::size_t e) {
    if (doubles) {
        std::uint64_t bits;
        std::memcpy(&bits, bytes.data() + 8 * e, 8);
        return bits;
    }
    std::uint32_t bits;
    std::memcpy(&bits, bytes.data() + 4 * e, 4);
    return bits;
}

bool IsNaN(std::uint64_t bits, bool doubles) {
    if (doubles) return (bits & 0x7FFFFFFFFFFFFFFFu) > 0x7FF0000000000000u;
    return (bits & 0x7FFFFFFFu) > 0x7F800000u;
}

std::uint64_t BitsOfFloat(float x, bool doubles) {
    if (doubles) {
        const double d = x;
        std::uint64_t bits;
        std::memcpy(&bits, &d, 8);
        return bits;
    }
    std::uint32_t bits;
    std::memcpy(&bits, &x, 4);
    return bits;
}

void Store(std::vector<unsigned char>& bytes, bool doubles, std::size_t e, double x) {
    if (doubles) {
        std::memcpy(bytes.data() + 8 * e, &x, 8);
    } else {
        const float f = static_cast<float>(x);
        std::memcpy(bytes.data() + 4 * e, &f, 4);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    const std::uint8_t flags = data[0];
    const bool voss = (flags & 1) != 0, inPlace = (flags & 2) != 0;
    bool inDoubles = (flags & 4) != 0, outDoubles = (flags & 8) != 0;
    if (inPlace) inDoubles = outDoubles = inDoubles || outDoubles;
    const bool firstValid = (flags & 16) != 0, warmUpNaN = (flags & 32) != 0, split = (flags & 128) != 0;
    const std::int32_t columns = (flags & 64) != 0 ? 2 : 1;
    const std::int32_t groups = data[1] % 24;
    const std::int32_t period = Period(data[2]), predict = data[3] == 0xFF ? 129 : data[3] % 24 - 4;
    const std::int32_t settings = inPlace ? 1 : 1 + data[4] % 3;
    const std::size_t rows = data[5];
    const std::uint8_t* rest = data + 8;
    std::size_t restSize = size - 8;
    std::vector<std::int32_t> codes(rows, -1);
    bool outOfRange = false;
    for (std::size_t r = 0; r < rows; ++r) {
        const std::uint8_t b = r < restSize ? rest[r] : 0;
        codes[r] = b == 0xFF ? groups : b % (groups + 1) - 1;
        outOfRange = outOfRange || b == 0xFF;
    }
    const std::size_t used = std::min(rows, restSize);
    rest += used;
    restSize -= used;

    // Row-major values and outputs: column c of row r at r * columns + c;
    // setting k's block after setting k - 1's; one guard element past each.
    const std::size_t cells = rows * static_cast<std::size_t>(columns);
    std::vector<float> values(cells);
    for (std::size_t i = 0; i < cells; ++i) values[i] = ValueAt(rest, restSize, i);
    std::vector<unsigned char> input((cells + 1) * (inDoubles ? 8 : 4));
    for (std::size_t i = 0; i < cells; ++i) Store(input, inDoubles, i, inDoubles ? Nudged(values[i]) : values[i]);
    Store(input, inDoubles, cells, kSentinel);
    const std::size_t outputs = static_cast<std::size_t>(settings) * cells;
    std::vector<unsigned char> output((outputs + 1) * (outDoubles ? 8 : 4));
    for (std::size_t i = 0; i <= outputs; ++i) Store(output, outDoubles, i, kSentinel);
    std::vector<unsigned char>& target = inPlace ? input : output;
    const std::vector<unsigned char> before = target;

    std::vector<std::int32_t> periods, predicts;
    for (std::int32_t k = 0; k < settings; ++k) {
        periods.push_back(Step(period, k));
        predicts.push_back(Step(predict, k));
    }
    VossFiltersGroups t{};
    t.rows = static_cast<std::int64_t>(rows);
    t.codes = codes.data();
    t.groups = groups;
    t.values = (inDoubles ? VOSSFILTERS_INPUT_FLOAT64 : 0) | (outDoubles ? VOSSFILTERS_OUTPUT_FLOAT64 : 0);
    t.flags = (firstValid ? VOSSFILTERS_GROUPS_FROM_FIRST_VALID : 0) | (warmUpNaN ? VOSSFILTERS_GROUPS_WARM_UP_NAN : 0);
    t.columns = columns;
    t.input = input.data();
    t.inputRowStride = columns;
    t.inputColumnStride = 1;
    t.output = target.data();
    t.outputRowStride = columns;
    t.outputColumnStride = 1;
    t.outputSettingStride = static_cast<std::ptrdiff_t>(cells);
    const std::int32_t kind = voss ? VOSSFILTERS_STREAM_VOSS : VOSSFILTERS_STREAM_WIDE_BAND_PASS;

    std::vector<std::int32_t> bounds = {0, groups};
    if (split) {
        bounds.push_back(data[6] % (groups + 1));
        bounds.push_back(data[7] % (groups + 1));
        std::sort(bounds.begin(), bounds.end());
    }
    // The ranges in reverse, so that the keyless rows' call is not first.
    for (std::size_t i = bounds.size() - 1; i-- > 0;) {
        t.firstGroup = bounds[i];
        t.endGroup = bounds[i + 1];
        const VossFiltersStreamStatus status = VossFiltersRunGrouped(&t, kind, periods.data(), predicts.data(), settings);
        const VossFiltersStreamStatus want = rows > 0 && outOfRange ? VOSSFILTERS_STREAM_ERROR_GROUP_CODE : VOSSFILTERS_STREAM_OK;
        if (status != want) Fail("status", status, want);
    }
    if (rows > 0 && outOfRange) {
        if (target != before) Fail("a refused call wrote");
        return 0;
    }

    // Each group's series of each column through the batch call.
    const std::uint64_t quietNaN = outDoubles ? 0x7FF8000000000000u : 0x7FC00000u;
    for (std::int32_t g = -1; g < groups; ++g) {
        std::vector<std::size_t> mine;
        for (std::size_t r = 0; r < rows; ++r) {
            if (codes[r] == g) mine.push_back(r);
        }
        for (std::int32_t c = 0; c < columns; ++c) {
            std::vector<float> series(mine.size());
            for (std::size_t i = 0; i < mine.size(); ++i) {
                series[i] = values[mine[i] * static_cast<std::size_t>(columns) + static_cast<std::size_t>(c)];
            }
            std::size_t lead = 0;
            while (firstValid && lead < series.size() && std::isnan(series[lead])) ++lead;
            for (std::int32_t k = 0; k < settings; ++k) {
                std::vector<float> in = series, out(series.size());
                float* const result = inPlace ? in.data() : out.data();
                const auto count = static_cast<std::int32_t>(series.size() - lead);
                if (g >= 0 && count > 0) {
                    if (voss) {
                        Voss(in.data() + lead, periods[k], predicts[k], count, result + lead);
                    } else {
                        WideBandPassFilter(in.data() + lead, periods[k], count, result + lead);
                    }
                }
                std::size_t nan = g < 0 ? series.size() : lead;
                if (g >= 0 && warmUpNaN) {
                    const std::int64_t warm =
                        !voss ? 5 : predicts[k] >= 0 ? 3 * static_cast<std::int64_t>(predicts[k]) + 5 : INT64_MAX;
                    nan = warm >= static_cast<std::int64_t>(count) ? series.size() : lead + static_cast<std::size_t>(warm);
                }
                for (std::size_t i = 0; i < mine.size(); ++i) {
                    const std::size_t e = static_cast<std::size_t>(k) * cells +
                                          mine[i] * static_cast<std::size_t>(columns) + static_cast<std::size_t>(c);
                    const std::uint64_t got = BitsOf(target, outDoubles, e);
                    if (i < nan) {
                        if (got != quietNaN) Fail("not the quiet NaN", static_cast<long long>(e), g);
                    } else if (std::isnan(result[i])) {
                        if (!IsNaN(got, outDoubles)) Fail("not NaN", static_cast<long long>(e), g);
                    } else if (got != BitsOfFloat(result[i], outDoubles)) {
                        Fail("output differs", static_cast<long long>(e), g);
                    }
                }
            }
        }
    }
    const std::size_t guard = inPlace ? cells : outputs;
    if (BitsOf(target, outDoubles, guard) != BitsOf(before, outDoubles, guard)) Fail("written past the table");
    return 0;
}
