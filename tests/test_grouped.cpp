// The grouped runs (VossFiltersRunGrouped) through the stream library's
// exports, against the batch call of each group's series: tables sorted by
// group, interleaved, shuffled and repeating themselves (every group at
// every time), with empty and one-row groups, groups shorter than the
// warm-up, NaN values, rows without a group, floats and doubles in and out,
// several columns, sweeps of settings, in place, both flags, and the groups
// split among calls as workers split them, in turn and on threads at once.
// Then every refusal: its status, and nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "vossfilters.h"
#include "vossfilters_stream.h"
#include "vossfilters_stream.hpp"

namespace {

// Sorted: each group's rows one run; Interleaved: the groups in turn until
// each has its rows; Panel: every group at every time, in one order (the
// table repeats itself), a row of no group in each time when keyless, the
// last time cut short; PanelTwice: the same with one group twice a time.
enum class Order { Sorted, Interleaved, Shuffled, Panel, PanelTwice };

// One setting is one output block. The band-pass ignores predict, which is why the band-pass
// settings below leave it at 0.
struct Setting {
    std::int32_t period, predict;
};

// Everything about a table follows from its Case: MakeTable draws from engines seeded with `seed`,
// so calling it again with the same case gives the same rows and values.
struct Case {
    const char* name;
    Order order;
    std::int32_t groups;
    std::int32_t keyless;  // rows without a group
    std::int32_t kind;
    std::vector<Setting> settings;
    // Tested bit by bit: the input bit decides the element type read and the output bit the type
    // written, independently of each other.
    std::int32_t values;
    std::int32_t flags;
    std::int32_t columns;
    bool columnMajor;  // input column c at c * rows (else rows of `columns` values)
    // Needs a single setting. In place the output setting stride stays 0, so a second setting
    // would land on the elements of the first; the sweep_in_place refusal expects such a call to
    // be turned down.
    bool inPlace;
    bool nans;         // leading NaN in some groups, NaN inside others, one group all NaN
    std::uint32_t seed;
};

constexpr std::int32_t kBandPass = VOSSFILTERS_STREAM_WIDE_BAND_PASS;
constexpr std::int32_t kVoss = VOSSFILTERS_STREAM_VOSS;
constexpr std::int32_t kFirstValid = VOSSFILTERS_GROUPS_FROM_FIRST_VALID;
constexpr std::int32_t kWarmUpNaN = VOSSFILTERS_GROUPS_WARM_UP_NAN;
// The NaN bits are compared exactly, so these two constants are the precise patterns the call must
// write for keyless, leading and warm-up rows.
constexpr std::uint32_t kQuietNaN32 = 0x7FC00000u;
constexpr std::uint64_t kQuietNaN64 = 0x7FF8000000000000u;
// Exactly representable as a float as well as a double, so the guard can be compared with == in
// either output type.
constexpr double kSentinel = -12345.5;

// The codes of a table: groups of random sizes (empty, one row, shorter
// than the warm-up, longer than the lanes' chunk), in the case's order.
std::vector<std::int32_t> MakeCodes(const Case& c) {
    // The draws are consumed in a fixed sequence: sizes, then group order, then the layout. An
    // added or moved draw changes every later one, and with it the table of each seed.
    std::mt19937 engine(c.seed);
    // The sizes sit around the warm-ups. With predict 0 the warm-up is 5, so a group of 5 is all
    // warm-up and one of 6 has a single row left. With predict 1 it is 8, which 6 misses and 9
    // passes by one. With predict 10 it is 35, between 17 and 40.
    const std::int32_t sizes[] = {0, 1, 2, 5, 6, 9, 17, 40, 130, 300};
    std::vector<std::int32_t> quota(static_cast<std::size_t>(c.groups));
    for (auto& q : quota) q = sizes[engine() % 10];
    // Runs in an order of their own, not by code.
    std::vector<std::int32_t> groupOrder(quota.size());
    for (std::size_t g = 0; g < groupOrder.size(); ++g) groupOrder[g] = static_cast<std::int32_t>(g);
    std::shuffle(groupOrder.begin(), groupOrder.end(), engine);
    std::vector<std::int32_t> codes;
    std::int32_t keyless = c.keyless;
    // The panel layouts ignore the quotas: a group has one row per time, or two for the repeated
    // one. Here keyless is only a yes or no, one row of no group per time.
    if (c.order == Order::Panel || c.order == Order::PanelTwice) {
        // Between 3 and 62 times, so the pattern still repeats after the cut at the end.
        const std::int32_t times = 3 + static_cast<std::int32_t>(engine() % 60);
        for (std::int32_t time = 0; time < times; ++time) {
            for (std::size_t k = 0; k < groupOrder.size(); ++k) {
                codes.push_back(groupOrder[k]);
                // The last group of the order comes once here, after the middle entry, and again
                // at its own place. With 20 groups it follows the entry at k = 10 and returns at k
                // = 19.
                if (c.order == Order::PanelTwice && k == groupOrder.size() / 2) codes.push_back(groupOrder.back());
            }
            if (keyless > 0) codes.push_back(-1);
        }
        // Removes fewer rows than there are groups, hence less than one whole time; possibly none.
        // The modulo needs at least one group, so a panel case must not have zero groups.
        codes.resize(codes.size() - engine() % groupOrder.size());
        return codes;
    }
    if (c.order == Order::Interleaved) {
        // Each round takes one row from every group that still has some. Quotas of 2, 0 and 1 for
        // groups 0, 1 and 2, in that order, give 0, 2, 0. The loop ends after a round that found
        // no group with rows left.
        for (bool more = true; more;) {
            more = false;
            for (std::int32_t g : groupOrder) {
                if (quota[static_cast<std::size_t>(g)] == 0) continue;
                --quota[static_cast<std::size_t>(g)];
                codes.push_back(g);
                more = true;
            }
            // At most one keyless row a round, so these rows lie scattered among the groups until
            // the count runs out.
            if (keyless > 0) {
                codes.push_back(-1);
                --keyless;
            }
        }
    } else {
        // Shuffled starts from the same runs as Sorted and is mixed only at the end.
        for (std::int32_t g : groupOrder) {
            if (keyless > 0 && engine() % 2 == 0) {
                codes.push_back(-1);  // between runs: still runs
                --keyless;
            }
            codes.insert(codes.end(), static_cast<std::size_t>(quota[static_cast<std::size_t>(g)]), g);
        }
    }
    // Whatever keyless rows the layout did not place go to the end. The count is only lowered
    // while positive, so it cannot be negative here. With no groups at all, the table is made of
    // these rows alone.
    codes.insert(codes.end(), static_cast<std::size_t>(keyless), -1);
    if (c.order == Order::Shuffled) std::shuffle(codes.begin(), codes.end(), engine);
    return codes;
}

// The table's values, row r column c, as doubles that a float cannot hold
// exactly (so that a double input's rounding shows).
std::vector<double> MakeValues(const Case& c, const std::vector<std::int32_t>& codes) {
    // A seed of its own, so the values do not replay the draws that shaped the table.
    std::mt19937 engine(c.seed + 1);
    std::normal_distribution<double> step(0.0, 1.0);
    const std::size_t rows = codes.size();
    std::vector<double> values(rows * static_cast<std::size_t>(c.columns));
    // One random walk runs through all elements in row-major order, across groups and columns.
    // Neighbouring rows therefore differ, and reading the wrong row or column shows in the
    // results.
    double level = 100.0;
    for (double& v : values) {
        level += step(engine);
        // Floats near 100 are about 7.6e-6 apart, so the 1e-9 part is lost when the value is
        // narrowed.
        v = level + 1e-9 * step(engine);
    }
    if (c.nans) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Counts the rows met so far of each group, so that n is the row's position within its
        // group and not in the table.
        std::vector<std::int32_t> seen(static_cast<std::size_t>(c.groups), 0);
        for (std::size_t r = 0; r < rows; ++r) {
            const std::int32_t g = codes[r];
            if (g < 0) continue;
            const std::int32_t n = seen[static_cast<std::size_t>(g)]++;
            for (std::int32_t col = 0; col < c.columns; ++col) {
                double& v = values[r * static_cast<std::size_t>(c.columns) + static_cast<std::size_t>(col)];
                // For groups 1, 6, 11 and so on: column 0 loses its first three rows and column 2
                // its first five, so the first valid row differs between columns of one group. A
                // group with no more rows than that becomes all NaN.
                if (g % 5 == 1 && n < 3 + col) v = nan;       // leading NaN, more in later columns
                // Only groups of more than 20 rows reach this.
                if (g % 5 == 2 && n == 20) v = nan;           // NaN inside
                // Whether these rows fall in the warm-up depends on the setting: with predict 2 it
                // covers 11 rows and holds both, with predict 0 it covers 5 and both come after
                // it.
                if (g % 5 == 3 && n >= 7 && n < 9) v = nan;   // inside, before the warm-up ends
                // Only group 4 itself; groups 9, 14 and so on, like those divisible by 5, keep all
                // their values.
                if (g == 4) v = nan;                          // all NaN
            }
        }
    }
    return values;
}

// The number of rows, counted from where the group's series starts, that the warm-up flag turns
// into NaN. For Voss, predict 1 gives 8, predict 60 gives 185 and predict 140 gives 425.
std::int64_t WarmUp(std::int32_t kind, std::int32_t predict) {
    if (kind == kBandPass) return 5;
    // A negative predict has no valid row at all. The largest 64-bit value is at least any row
    // count, so the whole group becomes NaN; callers must compare it before adding anything to it,
    // or the sum overflows.
    return predict >= 0 ? 3 * static_cast<std::int64_t>(predict) + 5 : std::numeric_limits<std::int64_t>::max();
}

// What each output element must be: a float of the group's own batch call,
// or a NaN the flags (or a missing key) write.
struct Expected {
    // Indexed as (setting * rows + row) * columns + column, whatever strides the table under test
    // uses. ExpectMatches relies on the same formula.
    std::vector<float> value;  // per (setting, row, column)
    std::vector<char> written;  // a NaN the call writes itself (exact bits)
};

Expected Reference(const Case& c, const std::vector<std::int32_t>& codes, const std::vector<double>& values) {
    const std::size_t rows = codes.size(), columns = static_cast<std::size_t>(c.columns);
    const std::size_t settings = c.settings.size();
    Expected e{std::vector<float>(settings * rows * columns), std::vector<char>(settings * rows * columns, 0)};
    const bool inDoubles = (c.values & VOSSFILTERS_INPUT_FLOAT64) != 0;
    // Starts at -1 so that the rows of no group are gathered like a group and marked as NaN. Each
    // row has one code, so every element of the result is filled exactly once.
    for (std::int32_t g = -1; g < c.groups; ++g) {
        // The group's row numbers in table order, which is the order the filter must see them in.
        // The results are scattered back through the same list.
        std::vector<std::size_t> mine;
        for (std::size_t r = 0; r < rows; ++r) {
            if (codes[r] == g) mine.push_back(r);
        }
        for (std::size_t col = 0; col < columns; ++col) {
            // The batch calls work on floats, so double input is narrowed before filtering, and
            // double output is expected to be the widened float result.
            std::vector<float> series(mine.size());
            for (std::size_t i = 0; i < mine.size(); ++i) {
                const double v = values[mine[i] * columns + col];
                series[i] = inDoubles ? static_cast<float>(v) : static_cast<float>(v);
            }
            // Stays 0 without the first-valid flag, and leading NaN values then go into the filter
            // like any others. With the flag, an all-NaN series ends with lead equal to its size,
            // and no batch call is made.
            std::size_t lead = 0;
            if ((c.flags & kFirstValid) != 0) {
                while (lead < series.size() && std::isnan(series[lead])) ++lead;
            }
            for (std::size_t k = 0; k < settings; ++k) {
                const Setting s = c.settings[k];
                // A fresh copy for each setting, because the in-place form overwrites its input.
                std::vector<float> in(series), out(series.size());
                // For an in-place case the batch call also runs in place, so both sides of the
                // comparison use the same form.
                float* const target = c.inPlace ? in.data() : out.data();
                const auto count = static_cast<std::int32_t>(series.size() - lead);
                // Keyless rows and empty series are never filtered; their elements come from the
                // NaN rule below or do not exist.
                if (g >= 0 && count > 0) {
                    if (c.kind == kVoss) {
                        Voss(in.data() + lead, s.period, s.predict, count, target + lead);
                    } else {
                        WideBandPassFilter(in.data() + lead, s.period, count, target + lead);
                    }
                }
                // How many rows from the start of the series the call fills with NaN itself: all
                // of them for keyless rows, otherwise the skipped leading ones.
                std::size_t nan = g < 0 ? series.size() : lead;
                if (g >= 0 && (c.flags & kWarmUpNaN) != 0) {
                    const std::int64_t warm = WarmUp(c.kind, s.predict);
                    // The warm-up counts from the first valid row. With 40 rows, 3 of them leading
                    // NaN, and predict 1, the first 3 + 8 = 11 rows are NaN. With 6 rows and the
                    // same lead only 3 remain, fewer than 8, so all 6 are. Comparing first keeps
                    // the 64-bit maximum out of the addition.
                    nan = warm >= static_cast<std::int64_t>(series.size() - lead)
                              ? series.size()
                              : lead + static_cast<std::size_t>(warm);
                }
                for (std::size_t i = 0; i < mine.size(); ++i) {
                    // Back from the position in the group to the row in the table.
                    const std::size_t at = (k * rows + mine[i]) * columns + col;
                    e.value[at] = target[i];
                    if (i < nan) {
                        e.value[at] = std::numeric_limits<float>::quiet_NaN();
                        // Marks the element for an exact bit comparison. A NaN that came out of
                        // the filter is left unmarked, as its bits may vary.
                        e.written[at] = 1;
                    }
                }
            }
        }
    }
    return e;
}

// The case's arrays and table, ready to run.
struct Table {
    std::vector<std::int32_t> codes;
    std::vector<double> values;  // the case's values, row-major
    std::vector<unsigned char> input, output;  // the arrays (output unused in place)
    // Holds raw pointers into the vectors of this same object. Moving a Table keeps the vectors'
    // buffers and so the pointers; a copy would have a descriptor that still points into the
    // original's arrays.
    VossFiltersGroups t{};
    std::vector<std::int32_t> periods, predicts;
    // Includes the guard element, whose index is therefore outputElements - 1.
    std::size_t outputElements = 0;
    std::size_t outputSize = 0;

    bool OutDoubles() const { return (t.values & VOSSFILTERS_OUTPUT_FLOAT64) != 0; }
    // In place the results are in the input array and `output` is empty, so readers must come
    // through here.
    unsigned char* OutputBytes() { return t.output == t.input ? input.data() : output.data(); }
    // Output element (setting k, row r, column c) as a double.
    double Out(std::size_t k, std::size_t r, std::size_t c) {
        // Strides count elements, not bytes, so the offset is added to a typed pointer.
        // Column-major with 100 rows and 2 columns, setting 1, row 3, column 1 is at 3 + 100 + 200
        // = 303.
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(r) * t.outputRowStride +
                                  static_cast<std::ptrdiff_t>(c) * t.outputColumnStride +
                                  static_cast<std::ptrdiff_t>(k) * t.outputSettingStride;
        if (OutDoubles()) return reinterpret_cast<double*>(OutputBytes())[at];
        return reinterpret_cast<float*>(OutputBytes())[at];
    }
    // Raw bits, because a NaN never equals itself and -0 equals +0 when compared as numbers. A
    // float's 32 bits come back zero-extended, ready to compare with kQuietNaN32.
    std::uint64_t OutBits(std::size_t k, std::size_t r, std::size_t c) {
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(r) * t.outputRowStride +
                                  static_cast<std::ptrdiff_t>(c) * t.outputColumnStride +
                                  static_cast<std::ptrdiff_t>(k) * t.outputSettingStride;
        if (OutDoubles()) {
            std::uint64_t bits;
            std::memcpy(&bits, reinterpret_cast<double*>(OutputBytes()) + at, 8);
            return bits;
        }
        std::uint32_t bits;
        std::memcpy(&bits, reinterpret_cast<float*>(OutputBytes()) + at, 4);
        return bits;
    }
};

// Sets the buffer to n elements of type T, all holding the value. The size is given in elements
// and the vector is resized in bytes.
template <typename T>
void Fill(std::vector<unsigned char>& bytes, std::size_t n, double value) {
    bytes.assign(n * sizeof(T), 0);
    for (std::size_t i = 0; i < n; ++i) {
        const T v = static_cast<T>(value);
        std::memcpy(bytes.data() + i * sizeof(T), &v, sizeof(T));
    }
}

// The index counts elements of T. For a float table this is where the double value is rounded, by
// the same conversion Reference applies.
template <typename T>
void Put(std::vector<unsigned char>& bytes, std::size_t i, double value) {
    const T v = static_cast<T>(value);
    std::memcpy(bytes.data() + i * sizeof(T), &v, sizeof(T));
}

// Builds the arrays and a descriptor covering all groups. A test that wants a part of the groups
// changes firstGroup and endGroup afterwards.
Table MakeTable(const Case& c) {
    Table tb;
    tb.codes = MakeCodes(c);
    tb.values = MakeValues(c, tb.codes);
    const std::size_t rows = tb.codes.size(), columns = static_cast<std::size_t>(c.columns);
    const std::size_t settings = c.settings.size();
    const bool inDoubles = (c.values & VOSSFILTERS_INPUT_FLOAT64) != 0;
    // (One value more than the table, as a guard.)
    if (inDoubles) {
        Fill<double>(tb.input, rows * columns + 1, kSentinel);
    } else {
        Fill<float>(tb.input, rows * columns + 1, kSentinel);
    }
    VossFiltersGroups& t = tb.t;
    t.rows = static_cast<std::int64_t>(rows);
    t.codes = tb.codes.data();
    t.groups = c.groups;
    t.firstGroup = 0;
    t.endGroup = c.groups;
    t.values = c.values;
    t.flags = c.flags;
    t.columns = c.columns;
    // Row-major, 3 columns: the next row is 3 elements on and the next column 1. Column-major, 100
    // rows: the next row is 1 on and the next column 100.
    t.inputRowStride = c.columnMajor ? 1 : c.columns;
    t.inputColumnStride = c.columnMajor ? static_cast<std::ptrdiff_t>(rows) : 1;
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t col = 0; col < columns; ++col) {
            const std::size_t at = r * static_cast<std::size_t>(t.inputRowStride) +
                                   col * static_cast<std::size_t>(t.inputColumnStride);
            if (inDoubles) {
                Put<double>(tb.input, at, tb.values[r * columns + col]);
            } else {
                Put<float>(tb.input, at, tb.values[r * columns + col]);
            }
        }
    }
    t.input = tb.input.data();
    // Same pointer and same strides as the input; the output setting stride stays 0. The guard
    // behind the input then serves as the output's guard.
    if (c.inPlace) {
        t.output = tb.input.data();
        t.outputRowStride = t.inputRowStride;
        t.outputColumnStride = t.inputColumnStride;
        tb.outputElements = rows * columns + 1;
    } else {
        // Settings outermost, each a column-major or row-major block.
        t.outputRowStride = c.columnMajor ? 1 : c.columns;
        t.outputColumnStride = c.columnMajor ? static_cast<std::ptrdiff_t>(rows) : 1;
        t.outputSettingStride = static_cast<std::ptrdiff_t>(rows * columns);
        tb.outputElements = settings * rows * columns + 1;
        if ((c.values & VOSSFILTERS_OUTPUT_FLOAT64) != 0) {
            Fill<double>(tb.output, tb.outputElements, kSentinel);
        } else {
            Fill<float>(tb.output, tb.outputElements, kSentinel);
        }
        t.output = tb.output.data();
    }
    // The call takes periods and predicts as two parallel arrays of one length.
    for (const Setting& s : c.settings) {
        tb.periods.push_back(s.period);
        tb.predicts.push_back(s.predict);
    }
    return tb;
}

// Runs whatever group range tb.t holds at the moment, so the range must be set before calling.
VossFiltersStreamStatus RunTable(Table& tb, std::int32_t kind) {
    return VossFiltersRunGrouped(&tb.t, kind, tb.periods.data(), tb.predicts.data(),
                                 static_cast<std::int32_t>(tb.periods.size()));
}

// Every element against the reference: the batch call's float (widened for
// doubles; a NaN result may be any NaN), the NaN the call writes (exact
// bits), and the guard past the table untouched.
void ExpectMatches(const Case& c, Table& tb, const Expected& e, const std::string& how) {
    // Walks settings, rows and columns through the table's own strides on one side and the fixed
    // layout of Expected on the other.
    const std::size_t rows = tb.codes.size(), columns = static_cast<std::size_t>(c.columns);
    std::size_t faults = 0;
    for (std::size_t k = 0; k < c.settings.size(); ++k) {
        for (std::size_t r = 0; r < rows; ++r) {
            for (std::size_t col = 0; col < columns; ++col) {
                const std::size_t at = (k * rows + r) * columns + col;
                const float want = e.value[at];
                bool same;
                if (e.written[at] != 0) {
                    // The exact quiet NaN of the output type; another NaN pattern fails here.
                    same = tb.OutBits(k, r, col) == (tb.OutDoubles() ? kQuietNaN64 : kQuietNaN32);
                } else if (std::isnan(want)) {
                    same = std::isnan(tb.Out(k, r, col));
                } else if (tb.OutDoubles()) {
                    std::uint64_t bits;
                    // Widening a float to double is exact, so comparing bits shows that a double
                    // output holds the batch call's float result and not a more precise one.
                    const double widened = static_cast<double>(want);
                    std::memcpy(&bits, &widened, 8);
                    same = tb.OutBits(k, r, col) == bits;
                } else {
                    std::uint32_t bits;
                    std::memcpy(&bits, &want, 4);
                    same = tb.OutBits(k, r, col) == bits;
                }
                // Every fault is counted, but only the first five are printed; the total is
                // checked after the loops.
                if (!same && faults++ < 5) {
                    ADD_FAILURE() << c.name << " " << how << ": setting " << k << " row " << r << " (group "
                                  << tb.codes[r] << ") column " << col << ": " << tb.Out(k, r, col)
                                  << ", expected " << want;
                }
            }
        }
    }
    EXPECT_EQ(faults, 0u) << c.name << " " << how;
    const std::size_t last = tb.outputElements - 1;
    const unsigned char* bytes = tb.OutputBytes();
    const double guard = tb.OutDoubles() ? reinterpret_cast<const double*>(bytes)[last]
                                         : reinterpret_cast<const float*>(bytes)[last];
    EXPECT_EQ(guard, kSentinel) << c.name << " " << how << ": written past the table";
}

// kCases copies these vectors while it is itself being initialized, and objects in one file are
// initialized from top to bottom, so they must stay above it.
const std::vector<Setting> kVoss1 = {{20, 1}};
// Warm-ups of 8, 5, 11 and 35 rows, and a negative predict for which every row is warm-up.
const std::vector<Setting> kSweep = {{20, 1}, {10, 0}, {30, 2}, {14, 10}, {25, -1}};
const std::vector<Setting> kBand = {{20, 0}};
// Periods of zero and below are included: the grouped run must give what the batch call gives for
// them too.
const std::vector<Setting> kBandSweep = {{20, 0}, {7, 0}, {0, 0}, {-3, 0}};
// Warm-ups of 185 and 425 rows. The longest group drawn from the sizes has 300 rows, so the second
// order never gets past its warm-up.
const std::vector<Setting> kLongOrders = {{20, 60}, {12, 140}};

constexpr std::int32_t F32 = VOSSFILTERS_FLOAT32;
constexpr std::int32_t F64 = VOSSFILTERS_FLOAT64;
constexpr std::int32_t IN64 = VOSSFILTERS_INPUT_FLOAT64;
constexpr std::int32_t OUT64 = VOSSFILTERS_OUTPUT_FLOAT64;
constexpr std::int32_t BOTH = kFirstValid | kWarmUpNaN;

// name, order, groups, keyless, kind, settings, values, flags, columns, column-major, in place, NaN, seed
const Case kCases[] = {
    {"sorted_voss", Order::Sorted, 40, 0, kVoss, kVoss1, F32, 0, 1, false, false, false, 1},
    {"interleaved_voss", Order::Interleaved, 40, 0, kVoss, kVoss1, F32, 0, 1, false, false, false, 2},
    {"shuffled_voss", Order::Shuffled, 40, 0, kVoss, kVoss1, F32, 0, 1, false, false, false, 3},
    {"sorted_keyless", Order::Sorted, 30, 25, kVoss, kVoss1, F32, 0, 1, false, false, false, 4},
    {"interleaved_keyless", Order::Interleaved, 30, 25, kVoss, kVoss1, F32, 0, 1, false, false, false, 5},
    {"sorted_band_pass_sweep", Order::Sorted, 25, 3, kBandPass, kBandSweep, F32, 0, 1, false, false, false, 6},
    {"shuffled_band_pass_sweep", Order::Shuffled, 25, 3, kBandPass, kBandSweep, F32, 0, 1, false, false, false, 7},
    {"sorted_sweep_nan_flags", Order::Sorted, 30, 4, kVoss, kSweep, F32, BOTH, 1, false, false, true, 8},
    {"interleaved_sweep_nan_flags", Order::Interleaved, 30, 4, kVoss, kSweep, F32, BOTH, 1, false, false, true, 9},
    {"sorted_first_valid", Order::Sorted, 30, 0, kVoss, kSweep, F32, kFirstValid, 1, false, false, true, 10},
    {"shuffled_warm_up_nan", Order::Shuffled, 30, 2, kVoss, kSweep, F32, kWarmUpNaN, 1, false, false, true, 11},
    {"nan_no_flags", Order::Shuffled, 30, 2, kVoss, kSweep, F32, 0, 1, false, false, true, 12},
    {"sorted_f64", Order::Sorted, 30, 3, kVoss, kSweep, F64, BOTH, 1, false, false, true, 13},
    {"interleaved_f64", Order::Interleaved, 30, 3, kVoss, kSweep, F64, BOTH, 1, false, false, true, 14},
    {"sorted_in64", Order::Sorted, 30, 3, kVoss, kSweep, IN64, kFirstValid, 1, false, false, true, 15},
    {"shuffled_out64", Order::Shuffled, 30, 3, kBandPass, kBandSweep, OUT64, kWarmUpNaN, 1, false, false, true, 16},
    {"sorted_columns", Order::Sorted, 20, 2, kVoss, kSweep, F32, BOTH, 3, false, false, true, 17},
    {"interleaved_columns_f64", Order::Interleaved, 20, 2, kVoss, kSweep, F64, BOTH, 3, false, false, true, 18},
    {"sorted_column_major", Order::Sorted, 20, 2, kVoss, kSweep, IN64, BOTH, 2, true, false, true, 19},
    {"shuffled_column_major", Order::Shuffled, 20, 2, kVoss, kSweep, OUT64, BOTH, 2, true, false, true, 20},
    {"sorted_in_place", Order::Sorted, 30, 3, kVoss, kVoss1, F32, 0, 1, false, true, false, 21},
    {"interleaved_in_place", Order::Interleaved, 30, 3, kVoss, kVoss1, F32, BOTH, 1, false, true, true, 22},
    {"sorted_in_place_f64", Order::Sorted, 30, 3, kBandPass, kBand, F64, BOTH, 2, false, true, true, 23},
    {"shuffled_in_place_f64", Order::Shuffled, 30, 3, kVoss, kVoss1, F64, 0, 2, true, true, true, 24},
    {"long_orders", Order::Interleaved, 12, 0, kVoss, kLongOrders, F32, BOTH, 1, false, false, true, 25},
    {"sorted_long_orders_f64", Order::Sorted, 12, 0, kVoss, kLongOrders, F64, 0, 1, false, false, false, 26},
    {"one_group", Order::Sorted, 1, 0, kVoss, kSweep, F32, 0, 1, false, false, false, 27},
    {"many_small_groups", Order::Interleaved, 400, 7, kVoss, kVoss1, F32, BOTH, 1, false, false, true, 28},
    {"no_groups", Order::Sorted, 0, 9, kVoss, kVoss1, F64, BOTH, 1, false, false, false, 29},
    {"panel_voss", Order::Panel, 40, 1, kVoss, kVoss1, F32, 0, 1, false, false, false, 30},
    {"panel_sweep_nan_flags", Order::Panel, 25, 1, kVoss, kSweep, F64, BOTH, 1, false, false, true, 31},
    {"panel_band_pass_columns", Order::Panel, 20, 0, kBandPass, kBandSweep, IN64, BOTH, 3, false, false, true, 32},
    {"panel_column_major", Order::Panel, 20, 1, kVoss, kSweep, OUT64, kFirstValid, 2, true, false, true, 33},
    {"panel_in_place", Order::Panel, 30, 1, kVoss, kVoss1, F64, BOTH, 1, false, true, true, 34},
    {"panel_long_orders", Order::Panel, 9, 0, kVoss, kLongOrders, F32, 0, 1, false, false, false, 35},
    {"panel_one_group_twice", Order::PanelTwice, 20, 1, kVoss, kSweep, F32, BOTH, 1, false, false, true, 36},
    {"panel_twice_in_place", Order::PanelTwice, 20, 0, kVoss, kVoss1, F32, 0, 2, false, true, false, 37},
    // Fewer groups than the four threads, rows of no group among them.
    {"two_groups_keyless", Order::Interleaved, 2, 9, kVoss, kVoss1, F32, BOTH, 1, false, false, true, 41},
    {"one_group_keyless_in_place", Order::Shuffled, 1, 9, kVoss, kVoss1, F64, 0, 1, false, true, false, 42},
    // More series than a batch of calls holds.
    {"batches_sorted", Order::Sorted, 300, 5, kVoss, kSweep, F32, BOTH, 1, false, false, true, 38},
    {"batches_panel", Order::Panel, 260, 1, kVoss, kSweep, F64, BOTH, 1, false, false, true, 39},
    {"batches_shuffled", Order::Shuffled, 300, 5, kVoss, kSweep, IN64, kWarmUpNaN, 1, false, false, true, 40},
};

class Grouped : public ::testing::TestWithParam<Case> {};

TEST_P(Grouped, EachGroupIsItsOwnBatchCall) {
    const Case& c = GetParam();
    Table whole = MakeTable(c);
    // The reference reads tb.codes and tb.values, which are separate from the arrays the call
    // works on, so an in-place run does not disturb it.
    const Expected e = Reference(c, whole.codes, whole.values);
    ASSERT_EQ(RunTable(whole, c.kind), VOSSFILTERS_STREAM_OK) << c.name;
    ExpectMatches(c, whole, e, "in one call");
}

TEST_P(Grouped, WorkersSplittingTheGroupsGiveTheSameValues) {
    const Case& c = GetParam();
    // Seeded once outside the loop: the table is the same in each round, while the bounds and the
    // order of the calls go on changing.
    std::mt19937 engine(c.seed + 7);
    for (int split = 0; split < 3; ++split) {
        Table tb = MakeTable(c);
        const Expected e = Reference(c, tb.codes, tb.values);
        // Ranges of the groups in an order of their own, one of them empty.
        std::vector<std::int32_t> bounds = {0, c.groups};
        for (int b = 0; b < 3; ++b) bounds.push_back(c.groups > 0 ? static_cast<std::int32_t>(engine() % (c.groups + 1)) : 0);
        // Sorted, the five bounds form four ranges, each ending where the next begins, so every
        // group belongs to exactly one call. For example 0, 7, 12, 30, 40 gives [0,7), [7,12),
        // [12,30) and [30,40). Equal neighbours give an empty range.
        std::sort(bounds.begin(), bounds.end());
        std::vector<std::size_t> turns(bounds.size() - 1);
        for (std::size_t i = 0; i < turns.size(); ++i) turns[i] = i;
        std::shuffle(turns.begin(), turns.end(), engine);
        // The ranges share one table and run in shuffled order, so no call may depend on an
        // earlier one. In place, a group run twice would filter its own results, so the ranges
        // must not overlap.
        for (std::size_t i : turns) {
            tb.t.firstGroup = bounds[i];
            tb.t.endGroup = bounds[i + 1];
            ASSERT_EQ(RunTable(tb, c.kind), VOSSFILTERS_STREAM_OK) << c.name;
        }
        // Checked only after the last range, when all groups and the rows of no group must have
        // their values.
        ExpectMatches(c, tb, e, "split at " + std::to_string(bounds[1]) + "," + std::to_string(bounds[2]) + "," +
                                    std::to_string(bounds[3]));
    }
}

TEST_P(Grouped, WorkersOnThreadsAtOnce) {
    const Case& c = GetParam();
    Table tb = MakeTable(c);
    const Expected e = Reference(c, tb.codes, tb.values);
    // Four threads, each a quarter of the groups (some ranges empty when
    // there are fewer groups), on one table at once; a table of no groups is
    // one call's.
    const std::int32_t kWorkers = c.groups > 0 ? 4 : 1;
    // One slot per worker, sized before the threads start, so they write to different elements and
    // the vector does not move under them.
    std::vector<VossFiltersStreamStatus> statuses(kWorkers, -1);
    std::vector<std::thread> workers;
    for (std::int32_t w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&tb, &c, &statuses, w, kWorkers] {
            // Each worker takes its own copy of the descriptor because the ranges differ; the
            // codes, input and output behind the pointers are shared. RunTable would read the
            // range in tb.t, which all workers share.
            VossFiltersGroups t = tb.t;
            // The end of one worker's range is the start of the next one's, so nothing is left out
            // or done twice. Two groups on four workers give [0,0), [0,1), [1,1) and [1,2).
            t.firstGroup = c.groups * w / kWorkers;
            t.endGroup = c.groups * (w + 1) / kWorkers;
            statuses[static_cast<std::size_t>(w)] = VossFiltersRunGrouped(
                &t, c.kind, tb.periods.data(), tb.predicts.data(), static_cast<std::int32_t>(tb.periods.size()));
        });
    }
    // All threads are joined before any assertion. A failing ASSERT returns from the test, and
    // destroying a thread that is still joinable would end the whole program.
    for (std::thread& worker : workers) worker.join();
    for (const VossFiltersStreamStatus status : statuses) ASSERT_EQ(status, VOSSFILTERS_STREAM_OK) << c.name;
    ExpectMatches(c, tb, e, "on four threads");
}

// The case's name becomes part of the test's name, so names must be unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tables, Grouped, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// The C++ header's one-column form is the C call.
TEST(GroupedWrapper, OneColumnOfEitherType) {
    // Group 1 has 13 rows, group 0 has 10, and row 5 belongs to none. With predict 1 the warm-up
    // is 8 rows, so both groups have rows with filtered values after it.
    const std::int32_t codes[] = {1, 0, 1, 1, 0, -1, 1, 0, 1, 1, 1, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1, 1, 1, 0};
    const std::int32_t rows = 24;
    std::vector<double> input(rows);
    for (std::int32_t r = 0; r < rows; ++r) input[static_cast<std::size_t>(r)] = 50.0 + std::sin(r * 0.7) * 3.0;
    std::vector<float> viaC(rows), viaWrapper(rows);
    std::vector<double> wide(rows);
    // The fields not set below stay zero: the first group, and the column and setting strides,
    // which do not matter with one column and one setting.
    VossFiltersGroups t{};
    t.rows = rows;
    t.codes = codes;
    t.groups = 2;
    t.endGroup = 2;
    t.values = VOSSFILTERS_INPUT_FLOAT64;
    t.flags = kWarmUpNaN;
    t.columns = 1;
    t.input = input.data();
    t.inputRowStride = 1;
    t.output = viaC.data();
    t.outputRowStride = 1;
    const std::int32_t period = 8, predict = 1;
    ASSERT_EQ(vossfilters::RunGrouped(t, kVoss, &period, &predict, 1), VOSSFILTERS_STREAM_OK);
    // The same data without a descriptor: the element types follow from the pointers, double in
    // and float out here, double in and double out in the next call.
    ASSERT_EQ(vossfilters::RunGrouped(kVoss, period, predict, codes, 2, input.data(), rows, viaWrapper.data(),
                                      kWarmUpNaN),
              VOSSFILTERS_STREAM_OK);
    ASSERT_EQ(vossfilters::RunGrouped(kVoss, period, predict, codes, 2, input.data(), rows, wide.data(), kWarmUpNaN),
              VOSSFILTERS_STREAM_OK);
    for (std::int32_t r = 0; r < rows; ++r) {
        const auto i = static_cast<std::size_t>(r);
        std::uint32_t a, b;
        std::memcpy(&a, &viaC[i], 4);
        std::memcpy(&b, &viaWrapper[i], 4);
        EXPECT_EQ(a, b) << r;
        // The double output must be the float result widened, bit for bit. The quiet NaN float
        // widens to the quiet NaN double, so the warm-up rows pass the byte comparison as well.
        const double widened = static_cast<double>(viaC[i]);
        EXPECT_EQ(std::memcmp(&widened, &wide[i], 8), 0) << r;
    }
    EXPECT_TRUE(std::isnan(viaC[5]));  // no group
}

// ---- Refusals: the status, and nothing written ------------------------------

struct Refusal {
    const char* name;
    VossFiltersStreamStatus status;
    // Breaks one thing in a call that is otherwise valid. The references let it change the
    // descriptor, the arguments or the codes; the two bools ask the test to pass NULL for that
    // array.
    void (*spoil)(VossFiltersGroups& t, std::int32_t& kind, std::int32_t& settings, std::vector<std::int32_t>& codes,
                  bool& nullPeriods, bool& nullPredicts);
};

const Refusal kRefusals[] = {
    {"null_codes", VOSSFILTERS_STREAM_ERROR_NULL,
     [](VossFiltersGroups& t, std::int32_t&, std::int32_t&, std::vector<std::int32_t>&, bool&, bool&) {
         t.codes = nullptr;
     }},
    {"null_input", VOSSFILTERS_STREAM_ERROR_NULL,
     [](VossFiltersGroups& t, std::int32_t&, std::int32_t&, std::vector<std::int32_t>&, bool&, bool&) {
         t.input = nullptr;
     }},
    {"null_output", VOSSFILTERS_STREAM_ERROR_NULL,
     [](VossFiltersGroups& t, std::int32_t&, std::int32_t&, std::vector<std::int32_t>&, bool&, bool&) {
         t.output = nullptr;
     }},
    {"null_periods", VOSSFILTERS_STREAM_ERROR_NULL,
     [](VossFiltersGroups&, std::int32_t&, std::int32_t&, std::vector<std::int32_t>&, bool& p, bool&) { p = true; }},
    {"null_predicts_voss", VOSSFILTERS_STREAM_ERROR_NULL,
     [](VossFiltersGroups&, std::int32_t&, std::int32_t&, std::vector<std::int32_t>&, bool&, bool& q) { q = true; }},
    {"unknown_kind", VOSSFILTERS_STREAM_ERROR_ARGUMENT,
     [](VossFiltersGroups&, std::int32_t& kind, std::int32_t&, std::vector<std::int32_t>&, bool&, bool&) {
         kind = 3;
     }},
    {"unknown_values", VOSSFILTERS_STREAM_ERROR_ARGUMENT,
     [](VossFiltersGroups& t, std::int32_t&, std::int32_t&, std::vector<std::int32_t>&, bool&, bool&) {
         t.values = 4;
     }},
    {"unknown_flag", VOSSFILTERS_STREAM_ERROR_ARGUMENT,
     [](VossFiltersGroups& t, std::int32_t&, std::int32_t&, std::vector<std::int32_t>&, bool&, bool&) {
         t.flags = 4;
     }},
    {"negative_rows", VOSSFILTERS_STREAM_ERROR_ARGUMENT,
     [](VossFiltersGroups& t, std::int32_t&, std::int32_t&, std::vector<std::int32_t>&, bool&, bool&) {
         t.rows = -1;
     }},
    {"negative_groups", VOSSFILTERS_STREAM_ERROR_ARGUMENT,
     [](VossFiltersGroups& t, std::int32_t&, std::int32_t&, std::vector<std::int32_t>&, bool&, bool&) {
         t.groups = -1;
         t.endGroup = 0;
     }},
    {"negative_columns", VOSSFILTERS_STREAM_ERROR_ARGUMENT,
     [](VossFiltersGroups& t, std::int32_t&, std::int32_t&, std::vector<std::int32_t>&, bool&, bool&) {
         t.columns = -1;
     }},
    {"negative_settings", VOSSFILTERS_STREAM_ERROR_ARGUMENT,
     [](VossFiltersGroups&, std::int32_t&, std::int32_t& settings, std::vector<std::int32_t>&, bool&, bool&) {
         settings = -1;
     }},
    {"range_below_zero", VOSSFILTERS_STREAM_ERROR_ARGUMENT,
     [](VossFiltersGroups& t, std::int32_t&, std::int32_t&, std::vector<std::int32_t>&, bool&, bool&) {
         t.firstGroup = -1;
     }},
    {"range_reversed", VOSSFILTERS_STREAM_ERROR_ARGUMENT,
     [](VossFiltersGroups& t, std::int32_t&, std::int32_t&, std::vector<std::int32_t>&, bool&, bool&) {
         // Both ends lie within the 3 groups, so only their order is wrong.
         t.firstGroup = 2;
         t.endGroup = 1;
     }},
    {"range_past_groups", VOSSFILTERS_STREAM_ERROR_ARGUMENT,
     [](VossFiltersGroups& t, std::int32_t&, std::int32_t&, std::vector<std::int32_t>&, bool&, bool&) {
         t.endGroup = t.groups + 1;
     }},
    {"sweep_in_place", VOSSFILTERS_STREAM_ERROR_ARGUMENT,
     [](VossFiltersGroups& t, std::int32_t&, std::int32_t&, std::vector<std::int32_t>&, bool&, bool&) {
         // The test's three settings are kept and the strides match the input's, so the sweep is
         // what makes this in-place call invalid.
         t.output = const_cast<void*>(t.input);
         t.outputRowStride = t.inputRowStride;
     }},
    {"in_place_other_stride", VOSSFILTERS_STREAM_ERROR_ARGUMENT,
     [](VossFiltersGroups& t, std::int32_t&, std::int32_t& settings, std::vector<std::int32_t>&, bool&, bool&) {
         // A single setting, so that the sweep rule does not apply and the differing stride is the
         // reason for the refusal.
         settings = 1;
         t.output = const_cast<void*>(t.input);
         t.outputRowStride = 2;
     }},
    {"in_place_other_type", VOSSFILTERS_STREAM_ERROR_ARGUMENT,
     [](VossFiltersGroups& t, std::int32_t&, std::int32_t& settings, std::vector<std::int32_t>&, bool&, bool&) {
         settings = 1;
         t.output = const_cast<void*>(t.input);
         // Floats in and doubles out of one array: the elements would not line up.
         t.values = VOSSFILTERS_OUTPUT_FLOAT64;
     }},
    {"code_below_minus_one_last", VOSSFILTERS_STREAM_ERROR_GROUP_CODE,
     [](VossFiltersGroups&, std::int32_t&, std::int32_t&, std::vector<std::int32_t>& codes, bool&, bool&) {
         // The bad code is in the last row, so a call that wrote while still checking codes would
         // already have touched the output.
         codes.back() = -2;
     }},
    {"code_of_no_group_last", VOSSFILTERS_STREAM_ERROR_GROUP_CODE,
     [](VossFiltersGroups& t, std::int32_t&, std::int32_t&, std::vector<std::int32_t>& codes, bool&, bool&) {
         // Groups are numbered from 0, so the code 3 is the first one beyond the 3 groups.
         codes.back() = t.groups;
     }},
    {"code_outside_the_range_of_this_call", VOSSFILTERS_STREAM_ERROR_GROUP_CODE,
     [](VossFiltersGroups& t, std::int32_t&, std::int32_t&, std::vector<std::int32_t>& codes, bool&, bool&) {
         // This call runs only group 0, yet a code that is no group of the table must be refused
         // whichever range is asked for.
         t.endGroup = 1;
         codes.back() = INT32_MAX;
     }},
    {"row_stride_beyond_memory", VOSSFILTERS_STREAM_ERROR_TOO_LARGE,
     [](VossFiltersGroups& t, std::int32_t&, std::int32_t&, std::vector<std::int32_t>&, bool&, bool&) {
         // From the first row to the last are 59 strides, which no longer fit in a ptrdiff_t.
         t.inputRowStride = PTRDIFF_MAX / 2;
     }},
    {"setting_stride_beyond_memory", VOSSFILTERS_STREAM_ERROR_TOO_LARGE,
     [](VossFiltersGroups& t, std::int32_t&, std::int32_t&, std::vector<std::int32_t>&, bool&, bool&) {
         // A negative stride: two steps to the third setting still fit as an element count, but
         // not once multiplied by the 4 bytes of a float.
         t.outputSettingStride = PTRDIFF_MIN / 4;
     }},
};

class GroupedRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(GroupedRefusal, WritesNothing) {
    const Refusal& refusal = GetParam();
    // A shuffled table (so the counting sort's path would run) of 3 groups.
    std::vector<std::int32_t> codes;
    // The codes begin 0, 2, 1, -1, 2. Row 59 is a row of no group (59 % 7 is 3), so the refusals
    // that change the last code replace a valid -1.
    for (int r = 0; r < 60; ++r) codes.push_back(r % 7 == 3 ? -1 : (r * 5) % 3);
    std::vector<float> input(60), output(3 * 60, -7.0f);
    for (int r = 0; r < 60; ++r) input[static_cast<std::size_t>(r)] = static_cast<float>(r % 11) - 4.5f;
    // Kept because some refusals point the output at the input; there a stray write would show in
    // the input and not in `output`.
    const std::vector<float> before = input;
    VossFiltersGroups t{};
    t.rows = 60;
    t.groups = 3;
    t.endGroup = 3;
    t.columns = 1;
    t.input = input.data();
    t.inputRowStride = 1;
    t.output = output.data();
    t.outputRowStride = 1;
    t.outputSettingStride = 60;
    t.flags = BOTH;
    t.codes = codes.data();
    std::int32_t kind = kVoss, settings = 3;
    bool nullPeriods = false, nullPredicts = false;
    // Comes after every field is set, so that the change is not overwritten. Codes are edited
    // inside the vector, which t.codes already points to.
    refusal.spoil(t, kind, settings, codes, nullPeriods, nullPredicts);
    const std::int32_t periods[] = {20, 10, 14}, predicts[] = {1, 0, 2};
    EXPECT_EQ(VossFiltersRunGrouped(&t, kind, nullPeriods ? nullptr : periods, nullPredicts ? nullptr : predicts,
                                    settings),
              refusal.status)
        << refusal.name;
    // The fill value -7 stands in all 180 elements, so a write to any of the three settings'
    // blocks shows.
    for (float v : output) ASSERT_EQ(v, -7.0f) << refusal.name;
    for (std::size_t i = 0; i < input.size(); ++i) ASSERT_EQ(input[i], before[i]) << refusal.name;
}

INSTANTIATE_TEST_SUITE_P(Refusals, GroupedRefusal, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& param) { return std::string(param.param.name); });

// Each step reuses the descriptor of the one before, so the order matters: first no descriptor,
// then no rows, then no settings, and last a real run.
TEST(GroupedEdges, NothingToDoIsOk) {
    const std::int32_t period = 20, predict = 1;
    EXPECT_EQ(VossFiltersRunGrouped(nullptr, kVoss, &period, &predict, 1), VOSSFILTERS_STREAM_ERROR_NULL);
    VossFiltersGroups t{};  // no rows, no columns, NULL arrays
    EXPECT_EQ(VossFiltersRunGrouped(&t, kVoss, &period, &predict, 1), VOSSFILTERS_STREAM_OK);
    t.rows = 5;
    t.groups = 1;
    t.endGroup = 1;
    t.columns = 1;  // settings 0: nothing read
    // There are now five rows and one column, but codes, input and output are still NULL. With no
    // settings this must be accepted all the same, and so must the NULL periods and predicts.
    EXPECT_EQ(VossFiltersRunGrouped(&t, kVoss, nullptr, nullptr, 0), VOSSFILTERS_STREAM_OK);
    // The band-pass reads no predicts.
    const std::int32_t codes[] = {0, 0, 0, 0, 0};
    float values[5] = {1, 2, 3, 4, 5}, out[5];
    t.codes = codes;
    t.input = values;
    t.inputRowStride = 1;
    t.output = out;
    t.outputRowStride = 1;
    // NULL predicts are fine for this kind, while the same argument with Voss is one of the
    // refusals above. Only the status is checked here; the values are covered by the band-pass
    // tables.
    EXPECT_EQ(VossFiltersRunGrouped(&t, kBandPass, &period, nullptr, 1), VOSSFILTERS_STREAM_OK);
}

}  // namespace
