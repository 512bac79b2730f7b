// One pass over a table's group codes (group_rows.hpp).
#include "group_rows.hpp"

namespace vossfilters {

namespace {

// The end of the run of `code` that starts at row r: rows of a table sorted
// by group come in long runs, compared a block at a time once a run is
// longer than a few rows (those of a table sorted by time are one row long).
std::ptrdiff_t RunEnd(const std::int32_t* codes, std::ptrdiff_t r, std::ptrdiff_t rows, std::int32_t code) noexcept {
    constexpr std::ptrdiff_t kShort = 4, kBlock = 16;
    std::ptrdiff_t e = r + 1;
    while (e < rows && e - r < kShort && codes[e] == code) ++e;
    if (e - r < kShort) return e;
    while (rows - e >= kBlock) {
        int differ = 0;
        for (std::ptrdiff_t j = 0; j < kBlock; ++j) differ |= static_cast<int>(codes[e + j] != code);
        if (differ != 0) break;
        e += kBlock;
    }
    while (e < rows && codes[e] == code) ++e;
    return e;
}

}  // namespace

GroupCensus CountGroups(const std::int32_t* codes, std::ptrdiff_t rows, std::int32_t groups, std::int32_t first,
                        std::int32_t end, std::ptrdiff_t* counts, std::ptrdiff_t* starts) noexcept {
    GroupCensus census{VOSSFILTERS_STREAM_OK, true, 0, 0};
    for (std::int32_t i = 0; i < end - first; ++i) counts[i] = 0;
    const auto span = static_cast<std::uint32_t>(end - first);
    bool tooLong = false;
    for (std::ptrdiff_t r = 0; r < rows;) {
        const std::int32_t code = codes[r];
        const std::ptrdiff_t e = RunEnd(codes, r, rows, code);
        if (code < -1 || code >= groups) {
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
                    census.runs = false;
                } else {
                    starts[i] = r;
                }
                counts[i] += e - r;
                census.rowsInRange += e - r;
                tooLong = tooLong || counts[i] > INT32_MAX;
            }
        }
        r = e;
    }
    if (tooLong) census.status = VOSSFILTERS_STREAM_ERROR_TOO_LARGE;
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
