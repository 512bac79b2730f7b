// One pass over a table's group codes (group_rows.hpp).
#include "group_rows.hpp"

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define VOSSFILTERS_GROUP_ROWS_SSE2 1
#include <emmintrin.h>
#else
#define VOSSFILTERS_GROUP_ROWS_SSE2 0
#endif

namespace vossfilters {

namespace {

// The first row r in [from, rows) where codes[r] != codes[r - lag], or rows:
// compared 16 codes at a time (the whole table, for a table that repeats
// itself).
std::ptrdiff_t FirstDifference(const std::int32_t* codes, std::ptrdiff_t from, std::ptrdiff_t rows,
                               std::ptrdiff_t lag) noexcept {
    std::ptrdiff_t r = from;
#if VOSSFILTERS_GROUP_ROWS_SSE2
    for (; rows - r >= 16; r += 16) {
        const auto* a = reinterpret_cast<const __m128i*>(codes + r);
        const auto* b = reinterpret_cast<const __m128i*>(codes + r - lag);
        const __m128i e0 = _mm_cmpeq_epi32(_mm_loadu_si128(a), _mm_loadu_si128(b));
        const __m128i e1 = _mm_cmpeq_epi32(_mm_loadu_si128(a + 1), _mm_loadu_si128(b + 1));
        const __m128i e2 = _mm_cmpeq_epi32(_mm_loadu_si128(a + 2), _mm_loadu_si128(b + 2));
        const __m128i e3 = _mm_cmpeq_epi32(_mm_loadu_si128(a + 3), _mm_loadu_si128(b + 3));
        const __m128i all = _mm_and_si128(_mm_and_si128(e0, e1), _mm_and_si128(e2, e3));
        if (_mm_movemask_epi8(all) != 0xFFFF) break;
    }
#endif
    while (r < rows && codes[r] == codes[r - lag]) ++r;
    return r;
}

// The first row r in [from, rows) of codes[r] != code, or rows.
std::ptrdiff_t FindOther(const std::int32_t* codes, std::ptrdiff_t from, std::ptrdiff_t rows, std::int32_t code) noexcept {
    std::ptrdiff_t r = from;
#if VOSSFILTERS_GROUP_ROWS_SSE2
    const __m128i c = _mm_set1_epi32(code);
    for (; rows - r >= 16; r += 16) {
        const auto* a = reinterpret_cast<const __m128i*>(codes + r);
        const __m128i e0 = _mm_cmpeq_epi32(_mm_loadu_si128(a), c), e1 = _mm_cmpeq_epi32(_mm_loadu_si128(a + 1), c);
        const __m128i e2 = _mm_cmpeq_epi32(_mm_loadu_si128(a + 2), c), e3 = _mm_cmpeq_epi32(_mm_loadu_si128(a + 3), c);
        if (_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(e0, e1), _mm_and_si128(e2, e3))) != 0xFFFF) break;
    }
#endif
    while (r < rows && codes[r] == code) ++r;
    return r;
}

// The end of the run of codes[r] that starts at row r: rows of a table sorted
// by group come in long runs, compared a block at a time once a run is
// longer than a few rows (those of a shuffled table are one row long).
std::ptrdiff_t RunEnd(const std::int32_t* codes, std::ptrdiff_t r, std::ptrdiff_t rows) noexcept {
    constexpr std::ptrdiff_t kShort = 4;
    const std::int32_t code = codes[r];
    std::ptrdiff_t e = r + 1;
    while (e < rows && e - r < kShort && codes[e] == code) ++e;
    if (e - r < kShort || e == rows) return e;
    return FindOther(codes, e, rows, code);
}

bool Valid(std::int32_t code, std::int32_t groups) noexcept { return code >= -1 && code < groups; }

// Whether a group of the range has more rows than a call takes.
bool AnyTooLong(const std::ptrdiff_t* counts, std::int32_t span) noexcept {
    for (std::int32_t i = 0; i < span; ++i) {
        if (counts[i] > INT32_MAX) return true;
    }
    return false;
}

// The table as rows that repeat every `period` rows (codes[r] ==
// codes[r - period] throughout): each group of the range at most once in the
// first period. False, with counts as they were (zeros), when a group of the
// range comes twice there.
bool CountPeriodic(const std::int32_t* codes, std::ptrdiff_t rows, std::ptrdiff_t period, std::int32_t first,
                   std::int32_t end, std::ptrdiff_t* counts, std::ptrdiff_t* starts, GroupCensus& census) noexcept {
    const auto span = static_cast<std::uint32_t>(end - first);
    std::ptrdiff_t keyless = 0, inRange = 0;
    for (std::ptrdiff_t q = 0; q < period; ++q) {
        const auto i = static_cast<std::uint32_t>(codes[q] - first);
        if (i < span && counts[i] != 0) {
            for (std::ptrdiff_t p = 0; p < q; ++p) {
                const auto j = static_cast<std::uint32_t>(codes[p] - first);
                if (j < span) counts[j] = 0;
            }
            return false;
        }
        // Rows q, q + period, ...
        const std::ptrdiff_t n = (rows - q + period - 1) / period;
        if (codes[q] == -1) keyless += n;
        if (i < span) {
            counts[i] = n;
            starts[i] = q;
            inRange += n;
        }
    }
    census.keyless = keyless;
    census.rowsInRange = inRange;
    census.step = period;
    return true;
}

// The first row r in [from, rows) of codes[r] == code, or rows.
std::ptrdiff_t Find(const std::int32_t* codes, std::ptrdiff_t from, std::ptrdiff_t rows, std::int32_t code) noexcept {
    std::ptrdiff_t r = from;
#if VOSSFILTERS_GROUP_ROWS_SSE2
    const __m128i c = _mm_set1_epi32(code);
    for (; rows - r >= 8; r += 8) {
        const auto* a = reinterpret_cast<const __m128i*>(codes + r);
        const __m128i any = _mm_or_si128(_mm_cmpeq_epi32(_mm_loadu_si128(a), c), _mm_cmpeq_epi32(_mm_loadu_si128(a + 1), c));
        if (_mm_movemask_epi8(any) != 0) break;
    }
#endif
    while (r < rows && codes[r] != code) ++r;
    return r;
}

}  // namespace

GroupCensus CountGroups(const std::int32_t* codes, std::ptrdiff_t rows, std::int32_t groups, std::int32_t first,
                        std::int32_t end, std::ptrdiff_t* counts, std::ptrdiff_t* starts) noexcept {
    GroupCensus census{VOSSFILTERS_STREAM_OK, 0, 0, 0};
    for (std::int32_t i = 0; i < end - first; ++i) counts[i] = 0;
    if (rows == 0) return census;
    // A table sorted by time whose every time has the same groups in the same
    // order repeats itself: its first rows up to the next row of codes[0].
    const std::ptrdiff_t period = Find(codes, 1, rows, codes[0]);
    if (period >= 2 && period < rows && FirstDifference(codes, period, rows, period) == rows) {
        // Every code is one of the first period's.
        for (std::ptrdiff_t q = 0; q < period; ++q) {
            if (!Valid(codes[q], groups)) {
                census.status = VOSSFILTERS_STREAM_ERROR_GROUP_CODE;
                return census;
            }
        }
        if (CountPeriodic(codes, rows, period, first, end, counts, starts, census)) {
            if (AnyTooLong(counts, end - first)) census.status = VOSSFILTERS_STREAM_ERROR_TOO_LARGE;
            return census;
        }
    }
    // Runs, or any order.
    const auto span = static_cast<std::uint32_t>(end - first);
    bool runs = true;
    std::ptrdiff_t r = 0;
    while (r < rows && runs) {
        const std::int32_t code = codes[r];
        const std::ptrdiff_t e = RunEnd(codes, r, rows);
        if (!Valid(code, groups)) {
            census.status = VOSSFILTERS_STREAM_ERROR_GROUP_CODE;
            return census;
        }
        if (code == -1) {
            census.keyless += e - r;
        } else {
            const auto i = static_cast<std::uint32_t>(code - first);
            if (i < span) {
                // A run is as long as it goes: a group seen before it is
                // split.
                if (counts[i] != 0) {
                    runs = false;
                } else {
                    starts[i] = r;
                }
                counts[i] += e - r;
                census.rowsInRange += e - r;
            }
        }
        r = e;
    }
    // Once a group is split, only counts: a row at a time, no runs sought.
    for (; r < rows; ++r) {
        const std::int32_t code = codes[r];
        if (!Valid(code, groups)) {
            census.status = VOSSFILTERS_STREAM_ERROR_GROUP_CODE;
            return census;
        }
        census.keyless += code == -1 ? 1 : 0;
        const auto i = static_cast<std::uint32_t>(code - first);
        if (i < span) {
            ++counts[i];
            ++census.rowsInRange;
        }
    }
    census.step = runs ? 1 : 0;
    if (AnyTooLong(counts, end - first)) census.status = VOSSFILTERS_STREAM_ERROR_TOO_LARGE;
    return census;
}

void CountsToOffsets(std::ptrdiff_t* counts, std::int32_t groupCount) noexcept {
    std::ptrdiff_t sum = 0;
    for (std::int32_t i = 0; i < groupCount; ++i) {
        const std::ptrdiff_t n = counts[i];
        counts[i] = sum;
        sum += n;
    }
}

}  // namespace vossfilters
