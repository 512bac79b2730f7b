// VossFiltersRunGrouped: a long table's rows filtered group by group, each
// group's rows one series. The groups are found in one pass over the codes
// (group_rows.hpp); a table whose groups are runs is read and written where
// it is, one strided series per group, column and setting; any other goes
// through a stable counting sort into a scratch array and back. Either way
// the series run together through the many-series driver (series_calls.hpp).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "fp_environment.hpp"
#include "group_rows.hpp"
#include "series_calls.hpp"
#include "voss_series.hpp"
#include "vossfilters_stream.h"

namespace {

using vossfilters::GroupCensus;
using vossfilters::SeriesCall;

constexpr std::int32_t kKnownFlags = VOSSFILTERS_GROUPS_FROM_FIRST_VALID | VOSSFILTERS_GROUPS_WARM_UP_NAN;

// Series a batch of calls holds (unless a group has more): their calls,
// NaN rows and the driver's jobs stay in the processor's second-level cache,
// and a batch still fills every lane many times over.
constexpr std::uint64_t kBatch = 1024;

// The leading values of a series that its batch call writes as warm-up
// zeros: 5 for the band-pass, 3 * predict + 5 for Voss (every value for
// predict <= -1, which writes nothing but zeros).
std::int64_t WarmUp(std::int32_t kind, std::int32_t predict) noexcept {
    if (kind == VOSSFILTERS_STREAM_WIDE_BAND_PASS) return 5;
    return predict >= 0 ? 3 * static_cast<std::int64_t>(predict) + 5 : INT64_MAX;
}

// Whether index count - 1 times |stride|, added to *reach, stays within
// `limit` (the elements an array may span).
bool Reach(std::int64_t count, std::ptrdiff_t stride, std::uint64_t limit, std::uint64_t* reach) noexcept {
    if (count <= 1) return true;
    const std::uint64_t step = stride < 0 ? 0 - static_cast<std::uint64_t>(stride) : static_cast<std::uint64_t>(stride);
    const auto n = static_cast<std::uint64_t>(count - 1);
    if (step != 0 && n > (limit - *reach) / step) return false;
    *reach += n * step;
    return true;
}

template <typename T>
std::ptrdiff_t LeadingNaN(const T* p, std::ptrdiff_t stride, std::ptrdiff_t count) noexcept {
    std::ptrdiff_t i = 0;
    while (i < count && p[i * stride] != p[i * stride]) ++i;
    return i;
}

template <typename T>
void FillNaN(T* p, std::ptrdiff_t stride, std::ptrdiff_t count) noexcept {
    const T nan = std::numeric_limits<T>::quiet_NaN();
    for (std::ptrdiff_t i = 0; i < count; ++i) p[i * stride] = nan;
}

// Rows a job leaves to NaN: from the group's first row, `count` rows of stride
// `stride` (of floats, or doubles when `doubles`).
struct NaNRows {
    void* at;
    std::ptrdiff_t stride;
    std::ptrdiff_t count;
    bool doubles;
};

// A checked call's arguments and working memory.
struct Grouped {
    const VossFiltersGroups* t;
    std::int32_t kind;
    const std::int32_t* periods;
    const std::int32_t* predicts;
    std::int32_t settings;
    std::ptrdiff_t* counts;  // per group of the range: its rows, and then (gathered) its offset
    std::ptrdiff_t* starts;  // per group of the range: its first row (runs), or the gather's cursor
    GroupCensus census;
    SeriesCall* calls;
    NaNRows* fills;
    std::ptrdiff_t callCount;
    std::ptrdiff_t capacity;  // calls a batch holds: at least a group's
    float* scratchIn;   // gathered: column c of the range's rows at scratchIn[c * rowsInRange ...]
    float* scratchOut;  // setting k, column c at scratchOut[(k * columns + c) * rowsInRange ...]
};

// Where series (group i, column c) is read: its rows' first element and
// stride, and of which type.
struct Place {
    const void* input;
    std::ptrdiff_t inputStride;
    bool inputDoubles;
};

const void* Offset(const void* p, bool doubles, std::ptrdiff_t elements) noexcept {
    return doubles ? static_cast<const void*>(static_cast<const double*>(p) + elements)
                   : static_cast<const void*>(static_cast<const float*>(p) + elements);
}
void* Offset(void* p, bool doubles, std::ptrdiff_t elements) noexcept {
    return doubles ? static_cast<void*>(static_cast<double*>(p) + elements)
                   : static_cast<void*>(static_cast<float*>(p) + elements);
}

std::ptrdiff_t Leading(const void* p, bool doubles, std::ptrdiff_t stride, std::ptrdiff_t count) noexcept {
    return doubles ? LeadingNaN(static_cast<const double*>(p), stride, count)
                   : LeadingNaN(static_cast<const float*>(p), stride, count);
}

// The turns of the groups: their positions in a period of a table that
// repeats itself (step >= 2), else the range's groups.
std::ptrdiff_t Turns(const Grouped& g, bool gathered) noexcept {
    return !gathered && g.census.step >= 2 ? g.census.step : g.t->endGroup - g.t->firstGroup;
}

// The calls of every column and setting of the groups from `turn` on, as
// many groups as g.capacity calls hold, and the rows each leaves to NaN;
// returns the next turn. gathered: the series read from and written to the
// scratch arrays.
std::ptrdiff_t BuildCalls(Grouped& g, bool gathered, std::ptrdiff_t turn) noexcept {
    const VossFiltersGroups& t = *g.t;
    const bool inDoubles = !gathered && (t.values & VOSSFILTERS_INPUT_FLOAT64) != 0;
    const bool outDoubles = !gathered && (t.values & VOSSFILTERS_OUTPUT_FLOAT64) != 0;
    const std::int32_t values = gathered ? VOSSFILTERS_FLOAT32 : t.values;
    // A group's rows, step rows apart (one in a run).
    const std::ptrdiff_t step = gathered ? 1 : g.census.step;
    const std::ptrdiff_t inRow = gathered ? 1 : step * t.inputRowStride;
    const std::ptrdiff_t outRow = gathered ? 1 : step * t.outputRowStride;
    const std::ptrdiff_t m = g.census.rowsInRange;
    const bool fromFirstValid = (t.flags & VOSSFILTERS_GROUPS_FROM_FIRST_VALID) != 0;
    const bool warmUpNaN = (t.flags & VOSSFILTERS_GROUPS_WARM_UP_NAN) != 0;
    const std::int32_t span = t.endGroup - t.firstGroup;
    // Groups one row apart in a table that repeats itself are taken in that
    // order, so that the lanes read neighbouring values; the others by code.
    const bool inTurn = step >= 2;
    const std::ptrdiff_t perGroup = static_cast<std::ptrdiff_t>(t.columns) * g.settings;
    const std::ptrdiff_t turns = Turns(g, gathered);
    std::ptrdiff_t n = 0;
    for (; turn < turns && n + perGroup <= g.capacity; ++turn) {
        const auto i = static_cast<std::uint32_t>(inTurn ? t.codes[turn] - t.firstGroup : turn);
        if (i >= static_cast<std::uint32_t>(span)) continue;
        const std::ptrdiff_t rows = g.counts[i];
        if (rows == 0) continue;
        // (Gathered, counts hold the offsets by now: the rows are the
        // distance to the next group's.)
        for (std::int32_t c = 0; c < t.columns; ++c) {
            const void* input;
            std::ptrdiff_t count = rows;
            if (gathered) {
                input = g.scratchIn + c * m + g.starts[i];
            } else {
                input = Offset(t.input, inDoubles, g.starts[i] * t.inputRowStride + c * t.inputColumnStride);
            }
            const std::ptrdiff_t lead = fromFirstValid ? Leading(input, inDoubles, inRow, count) : 0;
            for (std::int32_t k = 0; k < g.settings; ++k) {
                void* output;
                if (gathered) {
                    output = g.scratchOut + (static_cast<std::ptrdiff_t>(k) * t.columns + c) * m + g.starts[i];
                } else {
                    output = Offset(t.output, outDoubles,
                                    g.starts[i] * t.outputRowStride + c * t.outputColumnStride +
                                        k * t.outputSettingStride);
                }
                const std::int32_t predict = g.predicts != nullptr ? g.predicts[k] : 0;
                SeriesCall& call = g.calls[n];
                call.input = Offset(input, inDoubles, lead * inRow);
                call.inputStride = inRow;
                call.output = Offset(output, outDoubles, lead * outRow);
                call.outputStride = outRow;
                call.values = values;
                call.kind = g.kind;
                call.period = g.periods[k];
                call.predict = predict;
                call.count = count - lead;
                call.status = VOSSFILTERS_STREAM_OK;
                std::ptrdiff_t nan = lead;
                if (warmUpNaN) {
                    const std::int64_t warm = WarmUp(g.kind, predict);
                    nan = warm >= count - lead ? count : lead + static_cast<std::ptrdiff_t>(warm);
                }
                g.fills[n] = NaNRows{output, outRow, nan, outDoubles};
                ++n;
            }
        }
    }
    g.callCount = n;
    return turn;
}

// The first failure among the calls, else OK; the NaN rows of those that
// succeeded written.
VossFiltersStreamStatus Finish(const Grouped& g) noexcept {
    VossFiltersStreamStatus status = VOSSFILTERS_STREAM_OK;
    for (std::ptrdiff_t n = 0; n < g.callCount; ++n) {
        if (g.calls[n].status != VOSSFILTERS_STREAM_OK) {
            if (status == VOSSFILTERS_STREAM_OK) status = g.calls[n].status;
            continue;
        }
        const NaNRows& f = g.fills[n];
        if (f.count == 0) continue;
        if (f.doubles) {
            FillNaN(static_cast<double*>(f.at), f.stride, f.count);
        } else {
            FillNaN(static_cast<float*>(f.at), f.stride, f.count);
        }
    }
    return status;
}

// Whether this call writes the rows of no group: the one whose range holds
// group 0 (of workers splitting the groups, exactly one), or any call when
// there are no groups.
bool WritesKeyless(const VossFiltersGroups& t) noexcept {
    return t.firstGroup == 0 && (t.endGroup > 0 || t.groups == 0);
}

template <typename T>
void KeylessNaN(const VossFiltersGroups& t, std::int32_t settings) noexcept {
    T* const output = static_cast<T*>(t.output);
    const T nan = std::numeric_limits<T>::quiet_NaN();
    for (std::int64_t r = 0; r < t.rows; ++r) {
        if (t.codes[r] != -1) continue;
        T* const row = output + static_cast<std::ptrdiff_t>(r) * t.outputRowStride;
        for (std::int32_t k = 0; k < settings; ++k) {
            for (std::int32_t c = 0; c < t.columns; ++c) row[k * t.outputSettingStride + c * t.outputColumnStride] = nan;
        }
    }
}

// The calls of every group in batches of g.capacity (whose arrays stay in
// cache), their NaN rows written; the first failure, else OK. Gathered, the
// batches stop at a failure.
VossFiltersStreamStatus RunBatches(Grouped& g, bool gathered) noexcept {
    VossFiltersStreamStatus status = VOSSFILTERS_STREAM_OK;
    // (No calls at all when the range has no rows.)
    const std::ptrdiff_t turns = g.capacity > 0 ? Turns(g, gathered) : 0;
    for (std::ptrdiff_t turn = 0; turn < turns;) {
        turn = BuildCalls(g, gathered, turn);
        vossfilters::RunSeriesCalls(g.calls, g.callCount);
        const VossFiltersStreamStatus batch = Finish(g);
        if (status == VOSSFILTERS_STREAM_OK) status = batch;
        if (gathered && status != VOSSFILTERS_STREAM_OK) break;
    }
    return status;
}

// Groups whose rows are runs, or a row every period rows, read and written
// where they are.
VOSSFILTERS_NOINLINE VossFiltersStreamStatus RunDirect(Grouped& g) noexcept {
    const VossFiltersStreamStatus status = RunBatches(g, false);
    const VossFiltersGroups& t = *g.t;
    if (WritesKeyless(t) && g.census.keyless > 0) {
        if ((t.values & VOSSFILTERS_OUTPUT_FLOAT64) != 0) {
            KeylessNaN<double>(t, g.settings);
        } else {
            KeylessNaN<float>(t, g.settings);
        }
    }
    return status;
}

template <typename T>
void Gather(Grouped& g) noexcept {
    const VossFiltersGroups& t = *g.t;
    vossfilters::GatherRows(t.codes, static_cast<std::ptrdiff_t>(t.rows), t.firstGroup, t.endGroup,
                            static_cast<const T*>(t.input), t.inputRowStride, t.inputColumnStride, t.columns,
                            g.starts, g.scratchIn, g.census.rowsInRange);
}

template <typename T>
void Scatter(Grouped& g) noexcept {
    const VossFiltersGroups& t = *g.t;
    vossfilters::ScatterRows(t.codes, static_cast<std::ptrdiff_t>(t.rows), t.firstGroup, t.endGroup,
                             WritesKeyless(t), g.scratchOut, g.census.rowsInRange, t.columns, g.settings, g.starts,
                             static_cast<T*>(t.output), t.outputRowStride, t.outputColumnStride,
                             t.outputSettingStride);
}

// Groups in any order: gathered by a stable counting sort, run, scattered
// back. Nothing is written when a call fails.
VOSSFILTERS_NOINLINE VossFiltersStreamStatus RunGathered(Grouped& g) noexcept {
    const VossFiltersGroups& t = *g.t;
    const std::int32_t span = t.endGroup - t.firstGroup;
    // counts become the offsets, starts the gather's cursor.
    vossfilters::CountsToOffsets(g.counts, span);
    for (std::int32_t i = 0; i < span; ++i) g.starts[i] = g.counts[i];
    if ((t.values & VOSSFILTERS_INPUT_FLOAT64) != 0) {
        Gather<double>(g);
    } else {
        Gather<float>(g);
    }
    // The groups' rows again (the distance between offsets), and starts the
    // offsets, for the calls.
    for (std::int32_t i = 0; i < span; ++i) {
        const std::ptrdiff_t next = i + 1 < span ? g.counts[i + 1] : g.census.rowsInRange;
        g.starts[i] = g.counts[i];
        g.counts[i] = next - g.counts[i];
    }
    const VossFiltersStreamStatus status = RunBatches(g, true);
    if (status != VOSSFILTERS_STREAM_OK) return status;
    if ((t.values & VOSSFILTERS_OUTPUT_FLOAT64) != 0) {
        Scatter<double>(g);
    } else {
        Scatter<float>(g);
    }
    return VOSSFILTERS_STREAM_OK;
}

// The arguments' own checks, before any code is read.
VossFiltersStreamStatus CheckArguments(const VossFiltersGroups& t, std::int32_t kind, const std::int32_t* periods,
                                       const std::int32_t* predicts, std::int32_t settings) noexcept {
    if (kind != VOSSFILTERS_STREAM_WIDE_BAND_PASS && kind != VOSSFILTERS_STREAM_VOSS) {
        return VOSSFILTERS_STREAM_ERROR_ARGUMENT;
    }
    if ((t.values & ~VOSSFILTERS_FLOAT64) != 0 || (t.flags & ~kKnownFlags) != 0) {
        return VOSSFILTERS_STREAM_ERROR_ARGUMENT;
    }
    if (t.rows < 0 || t.groups < 0 || settings < 0 || t.columns < 0) return VOSSFILTERS_STREAM_ERROR_ARGUMENT;
    if (t.firstGroup < 0 || t.endGroup < t.firstGroup || t.endGroup > t.groups) {
        return VOSSFILTERS_STREAM_ERROR_ARGUMENT;
    }
    if (t.rows == 0 || t.columns == 0 || settings == 0) return VOSSFILTERS_STREAM_OK;
    if (t.codes == nullptr || t.input == nullptr || t.output == nullptr || periods == nullptr ||
        (kind == VOSSFILTERS_STREAM_VOSS && predicts == nullptr)) {
        return VOSSFILTERS_STREAM_ERROR_NULL;
    }
    if (t.input == t.output) {
        // In place: one array, one type, the same strides, one setting.
        const bool same = (t.values == VOSSFILTERS_FLOAT32 || t.values == VOSSFILTERS_FLOAT64) &&
                          t.inputRowStride == t.outputRowStride &&
                          (t.columns == 1 || t.inputColumnStride == t.outputColumnStride);
        if (!same || settings > 1) return VOSSFILTERS_STREAM_ERROR_ARGUMENT;
    }
    // Every element's index, and its byte offset, must be representable.
    const bool inDoubles = (t.values & VOSSFILTERS_INPUT_FLOAT64) != 0;
    const bool outDoubles = (t.values & VOSSFILTERS_OUTPUT_FLOAT64) != 0;
    const std::uint64_t limitIn = static_cast<std::uint64_t>(PTRDIFF_MAX) / (inDoubles ? 8 : 4);
    const std::uint64_t limitOut = static_cast<std::uint64_t>(PTRDIFF_MAX) / (outDoubles ? 8 : 4);
    std::uint64_t reachIn = 0, reachOut = 0;
    if (static_cast<std::uint64_t>(t.rows) > static_cast<std::uint64_t>(PTRDIFF_MAX) ||
        !Reach(t.rows, t.inputRowStride, limitIn, &reachIn) || !Reach(t.columns, t.inputColumnStride, limitIn, &reachIn) ||
        !Reach(t.rows, t.outputRowStride, limitOut, &reachOut) ||
        !Reach(t.columns, t.outputColumnStride, limitOut, &reachOut) ||
        !Reach(settings, t.outputSettingStride, limitOut, &reachOut)) {
        return VOSSFILTERS_STREAM_ERROR_TOO_LARGE;
    }
    return VOSSFILTERS_STREAM_OK;
}

// n * size bytes, or false when that is not a size.
bool Bytes(std::uint64_t n, std::uint64_t size, std::uint64_t* total) noexcept {
    if (n != 0 && size > (static_cast<std::uint64_t>(SIZE_MAX) - *total) / n) return false;
    *total += n * size;
    return true;
}

}  // namespace

extern "C" VOSSFILTERS_STREAM_API VossFiltersStreamStatus VOSSFILTERS_STREAM_CALL
VossFiltersRunGrouped(const VossFiltersGroups* table, int32_t kind, const int32_t* periods, const int32_t* predicts,
                      int32_t settings) {
    if (table == nullptr) return VOSSFILTERS_STREAM_ERROR_NULL;
    const VossFiltersGroups& t = *table;
    VossFiltersStreamStatus status = CheckArguments(t, kind, periods, predicts, settings);
    if (status != VOSSFILTERS_STREAM_OK || t.rows == 0 || t.columns == 0 || settings == 0) return status;

    Grouped g{};
    g.t = table;
    g.kind = kind;
    g.periods = periods;
    g.predicts = kind == VOSSFILTERS_STREAM_VOSS ? predicts : nullptr;
    g.settings = settings;
    const auto span = static_cast<std::uint64_t>(t.endGroup - t.firstGroup);
    std::uint64_t bytes = 0;
    if (!Bytes(2 * span, sizeof(std::ptrdiff_t), &bytes)) return VOSSFILTERS_STREAM_ERROR_TOO_LARGE;
    // (One entry at least, so that an empty range has memory too.)
    void* const census = std::malloc(bytes != 0 ? static_cast<std::size_t>(bytes) : 1);
    if (census == nullptr) return VOSSFILTERS_STREAM_ERROR_NO_MEMORY;
    g.counts = static_cast<std::ptrdiff_t*>(census);
    g.starts = g.counts + span;
    g.census = vossfilters::CountGroups(t.codes, static_cast<std::ptrdiff_t>(t.rows), t.groups, t.firstGroup,
                                        t.endGroup, g.counts, g.starts);
    if (g.census.status != VOSSFILTERS_STREAM_OK) {
        std::free(census);
        return g.census.status;
    }
    std::uint64_t filled = 0;
    for (std::uint64_t i = 0; i < span; ++i) filled += g.counts[i] != 0 ? 1 : 0;
    const bool gathered = g.census.step == 0;
    const auto m = static_cast<std::uint64_t>(g.census.rowsInRange);
    const auto columns = static_cast<std::uint64_t>(t.columns);
    // A batch's calls and their NaN rows, and (gathered) the scratch arrays,
    // in one block.
    std::uint64_t work = 0;
    const std::uint64_t perGroup = columns * static_cast<std::uint64_t>(settings);  // < 2^62
    bool fits = filled == 0 || perGroup <= UINT64_MAX / filled;
    std::uint64_t capacity = fits ? filled * perGroup : 0;
    // (perGroup <= capacity whenever a group has rows: a batch takes one at least.)
    if (capacity > kBatch) capacity = perGroup > kBatch ? perGroup : kBatch;
    fits = fits && capacity <= static_cast<std::uint64_t>(PTRDIFF_MAX) &&
           Bytes(capacity, sizeof(SeriesCall) + sizeof(NaNRows), &work);
    if (gathered) {
        const std::uint64_t scratchColumns = t.input == t.output ? columns : columns + perGroup;
        fits = fits && (m == 0 || scratchColumns <= UINT64_MAX / m);
        fits = fits && Bytes(m * scratchColumns, sizeof(float), &work);
    }
    if (!fits) {
        std::free(census);
        return VOSSFILTERS_STREAM_ERROR_TOO_LARGE;
    }
    void* const memory = work != 0 ? std::malloc(static_cast<std::size_t>(work)) : nullptr;
    if (work != 0 && memory == nullptr) {
        std::free(census);
        return VOSSFILTERS_STREAM_ERROR_NO_MEMORY;
    }
    g.capacity = static_cast<std::ptrdiff_t>(capacity);
    const std::size_t callBytes = static_cast<std::size_t>(capacity) * sizeof(SeriesCall);
    g.calls = static_cast<SeriesCall*>(memory);
    g.fills = reinterpret_cast<NaNRows*>(static_cast<unsigned char*>(memory) + callBytes);
    if (gathered) {
        const std::size_t fillBytes = static_cast<std::size_t>(capacity) * sizeof(NaNRows);
        g.scratchIn = reinterpret_cast<float*>(static_cast<unsigned char*>(memory) + callBytes + fillBytes);
        g.scratchOut = t.input == t.output ? g.scratchIn : g.scratchIn + m * columns;
    }
    {
        const vossfilters::FloatingPointEnvironment environment;
        status = gathered ? RunGathered(g) : RunDirect(g);
    }
    std::free(memory);
    std::free(census);
    return status;
}
