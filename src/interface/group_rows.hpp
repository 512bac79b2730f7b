// The groups of a long table's rows, found in linear time: how many rows
// each group has, where it starts, and whether every group's rows are one
// run (contiguous) or one row every `period` rows (a table sorted by time
// whose every time has the same groups in the same order), in one pass over
// the codes; and, for a table of any other order, a stable counting sort by
// code that gathers each group's values into one contiguous series of a
// scratch array and scatters the results back to their rows.
#ifndef VOSSFILTERS_INTERFACE_GROUP_ROWS_HPP
#define VOSSFILTERS_INTERFACE_GROUP_ROWS_HPP

#include <cstddef>
#include <cstdint>
#include <limits>

#include "vossfilters_stream.h"

namespace vossfilters {

// What one pass over the codes found.
struct GroupCensus {
    VossFiltersStreamStatus status;  // OK, _ERROR_GROUP_CODE or _ERROR_TOO_LARGE
    std::ptrdiff_t step;             // rows from one row of a group of the range to its next: 1
                                     // when they are runs, the period when the table repeats
                                     // itself; 0 when they are in any other order
    std::ptrdiff_t keyless;          // rows of code -1
    std::ptrdiff_t rowsInRange;      // rows of the range's groups
};

// Reads codes[0 .. rows): every code must be -1 or in 0 .. groups - 1 (else
// _ERROR_GROUP_CODE), and every group of first .. end - 1 at most INT32_MAX
// rows long (else _ERROR_TOO_LARGE). counts[g - first] becomes group g's
// rows and starts[g - first] its first row (undefined for an empty group);
// both arrays have end - first entries, which it sets itself. The rows of a
// group of the range, when step is not 0, are starts[...] + j * step.
GroupCensus CountGroups(const std::int32_t* codes, std::ptrdiff_t rows, std::int32_t groups, std::int32_t first,
                        std::int32_t end, std::ptrdiff_t* counts, std::ptrdiff_t* starts) noexcept;

// Turns counts into the offsets of the range's groups in a scratch array in
// their order (offsets[i] = rows of groups first .. first + i - 1), in place.
void CountsToOffsets(std::ptrdiff_t* counts, std::int32_t groupCount) noexcept;

// The stable counting sort's gather: row r of group g (first <= g < end)
// goes to scratch[c * scratchColumn + cursor[g - first]++] for each column c,
// as the float the batch call reads (a double rounded as a cast rounds it).
// cursor starts as the offsets and ends as the next group's.
template <typename T>
void GatherRows(const std::int32_t* codes, std::ptrdiff_t rows, std::int32_t first, std::int32_t end,
                const T* input, std::ptrdiff_t rowStride, std::ptrdiff_t columnStride, std::int32_t columns,
                std::ptrdiff_t* cursor, float* scratch, std::ptrdiff_t scratchColumn) noexcept {
    const auto span = static_cast<std::uint32_t>(end - first);
    for (std::ptrdiff_t r = 0; r < rows; ++r) {
        const auto i = static_cast<std::uint32_t>(codes[r] - first);
        if (i >= span) continue;
        const std::ptrdiff_t at = cursor[i]++;
        const T* const row = input + r * rowStride;
        if (columns == 1) {
            scratch[at] = static_cast<float>(row[0]);
            continue;
        }
        for (std::int32_t c = 0; c < columns; ++c) {
            scratch[c * scratchColumn + at] = static_cast<float>(row[c * columnStride]);
        }
    }
}

// The scatter back, in the same order: output column c of setting k of row r
// (of a group of the range) is scratch[(k * columns + c) * scratchColumn +
// its place], widened for doubles; rows of code -1 get NaN when `keyless`.
template <typename T>
void ScatterRows(const std::int32_t* codes, std::ptrdiff_t rows, std::int32_t first, std::int32_t end, bool keyless,
                 const float* scratch, std::ptrdiff_t scratchColumn, std::int32_t columns, std::int32_t settings,
                 std::ptrdiff_t* cursor, T* output, std::ptrdiff_t rowStride, std::ptrdiff_t columnStride,
                 std::ptrdiff_t settingStride) noexcept {
    const auto span = static_cast<std::uint32_t>(end - first);
    const T nan = std::numeric_limits<T>::quiet_NaN();
    for (std::ptrdiff_t r = 0; r < rows; ++r) {
        const std::int32_t code = codes[r];
        const auto i = static_cast<std::uint32_t>(code - first);
        T* const row = output + r * rowStride;
        if (i >= span) {
            if (code == -1 && keyless) {
                for (std::int32_t k = 0; k < settings; ++k) {
                    for (std::int32_t c = 0; c < columns; ++c) row[k * settingStride + c * columnStride] = nan;
                }
            }
            continue;
        }
        const std::ptrdiff_t at = cursor[i]++;
        if (columns == 1 && settings == 1) {
            row[0] = static_cast<T>(scratch[at]);
            continue;
        }
        for (std::int32_t k = 0; k < settings; ++k) {
            for (std::int32_t c = 0; c < columns; ++c) {
                row[k * settingStride + c * columnStride] =
                    static_cast<T>(scratch[(static_cast<std::ptrdiff_t>(k) * columns + c) * scratchColumn + at]);
            }
        }
    }
}

}  // namespace vossfilters

#endif
