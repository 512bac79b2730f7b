// The kernels at full precision: every band-pass and predictor double of a
// few short calls, bit for bit, against the values the Python reading of the
// filters gives (tests/data/make_kernel_doubles.py). A float output hides
// most last-bit changes of the doubles behind its rounding (a contracted
// multiply-add, a sum taken in another order); these do not. The stream
// library's saved bytes hold the same doubles, and so do the vector lanes
// of many series at once, on every path this machine runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "band_pass.hpp"
#include "lane_engine.hpp"
#include "recording_sink.hpp"
#include "test_series.hpp"
#include "voss_series.hpp"
#include "vossfilters_stream.h"
#include "wide_band_pass_series.hpp"

namespace {

struct KernelCase {
    const char* what;
    bool voss;
    std::int32_t period, predict, count;
    bool inPlace;
    double coefficients[3];  // centreCos, edgeCos, alpha
    const double* bandPass;
    const double* value;     // the double rounded into output[i]
};

#include "../data/kernel_doubles.inc"

using testing_series::Bits;

// Index of the first element whose bits differ, or -1.
long FirstDifference(const double* expected, const std::vector<double>& actual) {
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (Bits(expected[i]) != Bits(actual[i])) return static_cast<long>(i);
    }
    return -1;
}

void PrintTo(const KernelCase& c, std::ostream* os) { *os << c.what; }

#if VOSSFILTERS_LANES
using vossfilters::lanes::LanePath;

// The lane paths this machine runs, each forced in turn.
std::vector<LanePath> LanePaths() {
    std::vector<LanePath> paths;
    for (const LanePath path : {LanePath::kSse2, LanePath::kAvx, LanePath::kAvx512}) {
        if (vossfilters::lanes::PathUsable(path)) paths.push_back(path);
    }
    return paths;
}

const char* LaneName(LanePath path) {
    switch (path) {
        case LanePath::kAvx: return "AVX lanes";
        case LanePath::kAvx512: return "AVX-512 lanes";
        default: return "SSE2 lanes";
    }
}

// A series of a lane group with room for its doubles.
struct LaneSeries {
    std::vector<float> input, separate;
    std::vector<double> bandPass, value;
    bool inPlace;
    float* output() { return inPlace ? input.data() : separate.data(); }
};

// Runs the series as one group of `kind` on `path`, recording every double.
bool RunLanes(LanePath path, int kind, const std::vector<std::int32_t>& periods, std::vector<LaneSeries>& series) {
    std::vector<vossfilters::lanes::LaneJob> jobs;
    for (std::size_t k = 0; k < series.size(); ++k) {
        LaneSeries& s = series[k];
        s.bandPass.assign(s.input.size(), -1.0);
        s.value.assign(s.input.size(), -1.0);
        s.separate.assign(s.input.size(), -7.0f);
        jobs.push_back({s.input.data(), 1, s.output(), 1, s.bandPass.data(), s.value.data(), periods[k],
                        static_cast<std::ptrdiff_t>(s.input.size())});
    }
    return vossfilters::lanes::RunGroup<true>(path, kind, jobs.data(), static_cast<std::ptrdiff_t>(jobs.size()));
}
#endif

class KernelDoubles : public ::testing::TestWithParam<KernelCase> {};

}  // namespace

TEST_P(KernelDoubles, EveryValueBitForBit) {
    const KernelCase& c = GetParam();
    const auto n = static_cast<std::size_t>(c.count);
    const vossfilters::BandPassCoefficients coefficients = vossfilters::ComputeBandPassCoefficients(c.period);
    // A cosine difference, told apart from a difference in the kernels.
    ASSERT_EQ(Bits(coefficients.centreCos), Bits(c.coefficients[0]));
    ASSERT_EQ(Bits(coefficients.edgeCos), Bits(c.coefficients[1]));
    ASSERT_EQ(Bits(coefficients.alpha), Bits(c.coefficients[2]));

    std::vector<vossfilters::VossKernels> paths{vossfilters::VossKernels::kSse2};
#if VOSSFILTERS_AVX
    if (c.voss && vossfilters::voss_detail::AvxUsable()) paths.push_back(vossfilters::VossKernels::kAvx);
#endif
    for (const vossfilters::VossKernels path : paths) {
        SCOPED_TRACE(path == vossfilters::VossKernels::kAvx ? "AVX blocks" : "SSE2 blocks");
        // One guard element past count, which must keep its value.
        std::vector<float> input(kWalk, kWalk + n), separate(n + 1, -7.0f);
        std::vector<double> bandPass(n), value(n);
        float* output = c.inPlace ? input.data() : separate.data();
        const testing_sinks::RecordingSink sink{output, bandPass.data(), value.data()};
        if (c.voss) {
            ASSERT_TRUE(vossfilters::VossSeries(input.data(), c.count, c.predict, coefficients, sink, path));
        } else {
            vossfilters::WideBandPassSeries(input.data(), c.count, coefficients, sink);
        }
        const long bandPassAt = FirstDifference(c.bandPass, bandPass);
        EXPECT_EQ(bandPassAt, -1) << "band-pass value "
                                  << (bandPassAt < 0 ? 0 : bandPass[static_cast<std::size_t>(bandPassAt)]);
        const long valueAt = FirstDifference(c.value, value);
        EXPECT_EQ(valueAt, -1) << "value " << (valueAt < 0 ? 0 : value[static_cast<std::size_t>(valueAt)]);
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(Bits(output[i]), Bits(static_cast<float>(c.value[i]))) << "output " << i;
        }
        if (!c.inPlace) {
            EXPECT_EQ(separate[n], -7.0f) << "written past count";
        }
    }
}

// The same doubles from the stream library's exports, as its saved bytes
// hold them: the series fed in blocks of 1 to 5 values (in place for the
// in-place cases), and after each block the last two band-pass doubles and
// the predictor's window, read from the bytes of a save.
TEST_P(KernelDoubles, StreamsHoldEveryValueBitForBit) {
    const KernelCase& c = GetParam();
    const auto n = static_cast<std::size_t>(c.count);
    VossFiltersStream* s = nullptr;
    ASSERT_EQ(c.voss ? VossFiltersVossStreamCreate(c.period, c.predict, &s)
                     : VossFiltersWideBandPassStreamCreate(c.period, &s),
              VOSSFILTERS_STREAM_OK);
    std::vector<float> input(kWalk, kWalk + n), separate(n);
    float* output = c.inPlace ? input.data() : separate.data();
    auto Double = [](const std::vector<unsigned char>& bytes, std::size_t at) {
        std::uint64_t bits = 0;
        for (int b = 7; b >= 0; --b) bits = (bits << 8) | bytes[at + static_cast<std::size_t>(b)];
        double x;
        std::memcpy(&x, &bits, sizeof x);
        return x;
    };
    const std::size_t order = c.voss && c.predict > 0 ? 3 * static_cast<std::size_t>(c.predict) : 0;
    std::size_t at = 0, block = 0;
    while (at < n) {
        const std::size_t size = std::min<std::size_t>(1 + block++ % 5, n - at);
        ASSERT_EQ(VossFiltersStreamUpdateMany(s, input.data() + at, static_cast<std::int32_t>(size), output + at),
                  VOSSFILTERS_STREAM_OK);
        at += size;
        std::size_t length = 0;
        ASSERT_EQ(VossFiltersStreamSavedSize(s, &length), VOSSFILTERS_STREAM_OK);
        std::vector<unsigned char> bytes(length);
        ASSERT_EQ(VossFiltersStreamSave(s, bytes.data(), length, &length), VOSSFILTERS_STREAM_OK);
        EXPECT_EQ(Bits(Double(bytes, 32)), Bits(c.bandPass[at - 1])) << "band-pass at " << at - 1;
        if (at >= 2) {
            EXPECT_EQ(Bits(Double(bytes, 40)), Bits(c.bandPass[at - 2])) << "band-pass at " << at - 2;
        }
        for (std::size_t j = 0; j < order && j < at; ++j) {
            const std::size_t i = at - 1 - j;  // window slot order - 1 - j
            EXPECT_EQ(Bits(Double(bytes, 56 + 8 * (order - 1 - j))), Bits(c.value[i])) << "predictor at " << i;
        }
    }
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(Bits(output[i]), Bits(static_cast<float>(c.value[i]))) << i;
    EXPECT_EQ(VossFiltersStreamDestroy(s), VOSSFILTERS_STREAM_OK);
}

// The same doubles from the lanes of many series: the case's series in a
// group beside others of other periods and inputs (so every lane has
// coefficients of its own), on each path.
TEST_P(KernelDoubles, LanesHoldEveryValueBitForBit) {
#if VOSSFILTERS_LANES
    const KernelCase& c = GetParam();
    const int kind = c.voss ? vossfilters::lanes::VossKind(3 * static_cast<std::int64_t>(c.predict))
                            : vossfilters::lanes::kBandPassKind;
    const auto n = static_cast<std::size_t>(c.count);
    for (const LanePath path : LanePaths()) {
        SCOPED_TRACE(LaneName(path));
        std::vector<LaneSeries> series;
        std::vector<std::int32_t> periods;
        for (std::size_t k = 0; k < 3; ++k) {
            LaneSeries s;
            s.input = k == 0 ? std::vector<float>(kWalk, kWalk + n)
                             : testing_series::RandomWalk(n, static_cast<std::uint32_t>(k));
            s.inPlace = k == 0 ? c.inPlace : k == 2;
            series.push_back(s);
            periods.push_back(k == 0 ? c.period : c.period + 3 * static_cast<std::int32_t>(k));
        }
        ASSERT_TRUE(RunLanes(path, kind, periods, series));
        const LaneSeries& s = series[0];
        EXPECT_EQ(FirstDifference(c.bandPass, s.bandPass), -1) << "band-pass value";
        EXPECT_EQ(FirstDifference(c.value, s.value), -1) << "value";
        const float* output = c.inPlace ? s.input.data() : s.separate.data();
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(Bits(output[i]), Bits(static_cast<float>(c.value[i]))) << "output " << i;
        }
    }
#else
    GTEST_SKIP() << "no vector lanes with this compiler";
#endif
}

#if VOSSFILTERS_LANES
// Groups of many series against the kernel of one series, every double: the
// kinds with kernels of their own and orders without, random periods (0 and
// negative among them) and counts (so lanes end at different indices and
// take the next series, with one vector or several), in place and not.
TEST(LaneDoubles, GroupsMatchTheKernelOfOneSeries) {
    struct Group {
        bool voss;
        std::int32_t predict;
        std::size_t series;
        std::int32_t longest;
    };
    const Group groups[] = {{false, 0, 37, 700}, {true, 0, 5, 300},  {true, 1, 70, 500}, {true, 2, 9, 200},
                            {true, 3, 40, 400},  {true, 4, 17, 300}, {true, 10, 3, 250}, {true, 30, 33, 600},
                            {true, 128, 6, 900}};
    std::mt19937 engine(23);
    for (const Group& group : groups) {
        const std::int32_t first = group.voss && group.predict > 0 ? 3 * group.predict + 5 : 5;
        const int kind = group.voss ? vossfilters::lanes::VossKind(3 * static_cast<std::int64_t>(group.predict))
                                    : vossfilters::lanes::kBandPassKind;
        std::vector<LaneSeries> series;
        std::vector<std::int32_t> periods;
        for (std::size_t k = 0; k < group.series; ++k) {
            const auto count = static_cast<std::size_t>(
                std::uniform_int_distribution<std::int32_t>(first + 1, group.longest)(engine));
            LaneSeries s;
            s.input = testing_series::RandomWalk(count, static_cast<std::uint32_t>(engine()));
            s.inPlace = engine() % 3 == 0;
            series.push_back(s);
            const std::int32_t edges[] = {0, -20, 2, 3};
            periods.push_back(k < std::size(edges) ? edges[k]
                                                   : std::uniform_int_distribution<std::int32_t>(2, 90)(engine));
        }
        for (const LanePath path : LanePaths()) {
            SCOPED_TRACE(::testing::Message() << LaneName(path) << ", predict " << group.predict
                                              << (group.voss ? "" : " (band-pass)"));
            std::vector<LaneSeries> lanes = series;
            ASSERT_TRUE(RunLanes(path, kind, periods, lanes));
            for (std::size_t k = 0; k < series.size(); ++k) {
                SCOPED_TRACE(::testing::Message() << "series " << k << ", period " << periods[k] << ", count "
                                                  << series[k].input.size());
                LaneSeries one = series[k];
                const std::size_t n = one.input.size();
                one.bandPass.assign(n, 0.0);
                one.value.assign(n, 0.0);
                one.separate.assign(n, 0.0f);
                const testing_sinks::RecordingSink sink{one.output(), one.bandPass.data(), one.value.data()};
                const vossfilters::BandPassCoefficients c = vossfilters::ComputeBandPassCoefficients(periods[k]);
                if (group.voss) {
                    ASSERT_TRUE(vossfilters::VossSeries(one.input.data(), static_cast<std::ptrdiff_t>(n),
                                                        group.predict, c, sink));
                } else {
                    vossfilters::WideBandPassSeries(one.input.data(), static_cast<std::ptrdiff_t>(n), c, sink);
                }
                // Period 0 gives NaN, in the same places.
                for (std::size_t i = 0; i < n; ++i) {
                    ASSERT_EQ(Bits(lanes[k].bandPass[i]), Bits(one.bandPass[i])) << "band-pass double " << i;
                    ASSERT_EQ(Bits(lanes[k].value[i]), Bits(one.value[i])) << "value double " << i;
                    ASSERT_EQ(Bits(lanes[k].output()[i]), Bits(one.output()[i])) << "output " << i;
                }
            }
        }
    }
}

// Series of doubles (input, output or both, in place too) beside series of
// floats in one group, on each path: every double the lanes keep, and every
// output, is that of the same group run on the floats the cast gives,
// widened where the output is doubles. The quads and eights of one type
// move through the transposes, the others value by value.
TEST(LaneDoubles, DoubleArraysAreTheirCastFloats) {
    struct Group {
        bool voss;
        std::int32_t predict;
        std::size_t series;
    };
    const Group groups[] = {{false, 0, 45}, {true, 0, 9}, {true, 1, 70}, {true, 3, 21}, {true, 10, 19}};
    std::mt19937 engine(24);
    for (const Group& group : groups) {
        const std::int32_t first = group.voss && group.predict > 0 ? 3 * group.predict + 5 : 5;
        const int kind = group.voss ? vossfilters::lanes::VossKind(3 * static_cast<std::int64_t>(group.predict))
                                    : vossfilters::lanes::kBandPassKind;
        struct Typed {
            int values;  // 1: input doubles, 2: output doubles
            bool inPlace;
            std::vector<double> input64;
        };
        std::vector<Typed> typed;
        std::vector<LaneSeries> twins;
        std::vector<std::int32_t> periods;
        for (std::size_t k = 0; k < group.series; ++k) {
            const auto count = static_cast<std::size_t>(
                std::uniform_int_distribution<std::int32_t>(first + 1, 600)(engine));
            Typed t;
            t.values = static_cast<int>((k / 4 + k / 16) % 4);
            t.inPlace = (t.values == 0 || t.values == 3) && engine() % 3 == 0;
            t.input64 = testing_series::DoubleWalk(count, static_cast<std::uint32_t>(engine()), count / 10);
            LaneSeries twin;
            twin.input.resize(count);
            for (std::size_t i = 0; i < count; ++i) twin.input[i] = testing_series::CastToFloat(t.input64[i]);
            twin.inPlace = t.inPlace;
            typed.push_back(t);
            twins.push_back(twin);
            periods.push_back(std::uniform_int_distribution<std::int32_t>(2, 90)(engine));
        }
        for (const LanePath path : LanePaths()) {
            SCOPED_TRACE(::testing::Message() << LaneName(path) << ", predict " << group.predict
                                              << (group.voss ? "" : " (band-pass)"));
            std::vector<LaneSeries> floats = twins;
            ASSERT_TRUE(RunLanes(path, kind, periods, floats));
            std::vector<vossfilters::lanes::LaneJob> jobs;
            std::vector<LaneSeries> runs = twins;
            std::vector<std::vector<double>> io64(typed.size()), out64(typed.size());
            for (std::size_t k = 0; k < typed.size(); ++k) {
                LaneSeries& s = runs[k];
                const std::size_t n = s.input.size();
                s.bandPass.assign(n, -1.0);
                s.value.assign(n, -1.0);
                s.separate.assign(n, -7.0f);
                io64[k] = typed[k].input64;
                out64[k].assign(n, -7.0);
                vossfilters::lanes::LaneJob job{s.input.data(), 1, s.output(), 1, s.bandPass.data(), s.value.data(),
                                                periods[k], static_cast<std::ptrdiff_t>(n)};
                if (typed[k].values & 1) {
                    job.input = nullptr;
                    job.input64 = io64[k].data();
                }
                if (typed[k].values & 2) {
                    job.output = nullptr;
                    job.output64 = typed[k].inPlace ? io64[k].data() : out64[k].data();
                }
                jobs.push_back(job);
            }
            ASSERT_TRUE(vossfilters::lanes::RunGroup<true>(path, kind, jobs.data(),
                                                           static_cast<std::ptrdiff_t>(jobs.size())));
            for (std::size_t k = 0; k < typed.size(); ++k) {
                SCOPED_TRACE(::testing::Message() << "series " << k << ", values " << typed[k].values
                                                  << (typed[k].inPlace ? " in place" : ""));
                const std::size_t n = runs[k].input.size();
                const float* expected = floats[k].output();
                for (std::size_t i = 0; i < n; ++i) {
                    ASSERT_EQ(Bits(runs[k].bandPass[i]), Bits(floats[k].bandPass[i])) << "band-pass double " << i;
                    ASSERT_EQ(Bits(runs[k].value[i]), Bits(floats[k].value[i])) << "value double " << i;
                    if (typed[k].values & 2) {
                        const double got = typed[k].inPlace ? io64[k][i] : out64[k][i];
                        ASSERT_EQ(Bits(got), Bits(static_cast<double>(expected[i]))) << "output " << i;
                    } else {
                        ASSERT_EQ(Bits(runs[k].output()[i]), Bits(expected[i])) << "output " << i;
                    }
                }
            }
        }
    }
}

// A row-major (time, series) array, whose lanes run on the caller's rows
// with no block between (series stride 1): floats and doubles, in place and
// not, with more series than one group's lanes (so a last group runs part
// full, through the block), the groups one by one (RunGroup) and in turn a
// chunk at a time (RunRows), on each path. Every double the lanes keep, and
// every output, is the kernel of one series on that series' floats (the
// cast of its doubles), widened where the output is doubles.
TEST(LaneDoubles, RowsOfAdjacentSeriesMatchTheKernelOfOneSeries) {
    struct Group {
        bool voss;
        std::int32_t predict;
        std::size_t series, count;
    };
    const Group groups[] = {{false, 0, 70, 400}, {true, 0, 33, 200}, {true, 1, 70, 500}, {true, 2, 64, 150},
                            {true, 3, 40, 300},  {true, 10, 36, 400}, {true, 30, 20, 300}};
    auto Same = [](auto a, auto b) { return Bits(a) == Bits(b) || (a != a && b != b); };
    std::mt19937 engine(25);
    for (const Group& group : groups) {
        const int kind = group.voss ? vossfilters::lanes::VossKind(3 * static_cast<std::int64_t>(group.predict))
                                    : vossfilters::lanes::kBandPassKind;
        const std::size_t m = group.series, n = group.count;
        const auto stride = static_cast<std::ptrdiff_t>(m + 3);  // padded rows
        std::vector<std::int32_t> periods;
        for (std::size_t k = 0; k < m; ++k) {
            const std::int32_t edges[] = {0, -20, 2};
            periods.push_back(k < std::size(edges) ? edges[k]
                                                   : std::uniform_int_distribution<std::int32_t>(2, 90)(engine));
        }
        const std::vector<double> values = testing_series::DoubleWalk(n * static_cast<std::size_t>(stride),
                                                                      static_cast<std::uint32_t>(engine()), n);
        for (const LanePath path : LanePaths()) {
            for (const bool doubles : {false, true}) {
                for (const int variant : {0, 1, 2, 3}) {
                    const bool inPlace = variant % 2 != 0, interleaved = variant >= 2;
                    SCOPED_TRACE(::testing::Message() << LaneName(path) << ", predict " << group.predict
                                                      << (group.voss ? "" : " (band-pass)")
                                                      << (doubles ? ", doubles" : ", floats")
                                                      << (inPlace ? ", in place" : "")
                                                      << (interleaved ? ", groups in turn" : ", groups one by one"));
                    std::vector<double> io64 = values, out64(values.size(), -7.0);
                    std::vector<float> io(values.size()), out(values.size(), -7.0f);
                    for (std::size_t i = 0; i < values.size(); ++i) io[i] = testing_series::CastToFloat(values[i]);
                    const std::vector<float> cast = io;
                    std::vector<std::vector<double>> bandPass(m, std::vector<double>(n)), value = bandPass;
                    std::vector<vossfilters::lanes::LaneJob> jobs;
                    for (std::size_t k = 0; k < m; ++k) {
                        vossfilters::lanes::LaneJob job{io.data() + k, stride, (inPlace ? io : out).data() + k,
                                                        stride, bandPass[k].data(), value[k].data(), periods[k],
                                                        static_cast<std::ptrdiff_t>(n)};
                        if (doubles) {
                            job.input = nullptr;
                            job.output = nullptr;
                            job.input64 = io64.data() + k;
                            job.output64 = (inPlace ? io64 : out64).data() + k;
                        }
                        jobs.push_back(job);
                    }
                    ASSERT_TRUE(interleaved ? vossfilters::lanes::RunRows<true>(path, kind, jobs.data(),
                                                                                static_cast<std::ptrdiff_t>(m))
                                            : vossfilters::lanes::RunGroup<true>(path, kind, jobs.data(),
                                                                                 static_cast<std::ptrdiff_t>(m)));
                    for (std::size_t k = 0; k < m; ++k) {
                        SCOPED_TRACE(::testing::Message() << "series " << k << ", period " << periods[k]);
                        std::vector<float> one(n), oneOut(n);
                        for (std::size_t i = 0; i < n; ++i) one[i] = cast[i * static_cast<std::size_t>(stride) + k];
                        std::vector<double> oneBandPass(n), oneValue(n);
                        float* const oneOutput = inPlace ? one.data() : oneOut.data();
                        const testing_sinks::RecordingSink sink{oneOutput, oneBandPass.data(), oneValue.data()};
                        const vossfilters::BandPassCoefficients c = vossfilters::ComputeBandPassCoefficients(periods[k]);
                        if (group.voss) {
                            ASSERT_TRUE(vossfilters::VossSeries(one.data(), static_cast<std::ptrdiff_t>(n),
                                                                group.predict, c, sink));
                        } else {
                            vossfilters::WideBandPassSeries(one.data(), static_cast<std::ptrdiff_t>(n), c, sink);
                        }
                        for (std::size_t i = 0; i < n; ++i) {
                            const std::size_t at = i * static_cast<std::size_t>(stride) + k;
                            ASSERT_TRUE(Same(bandPass[k][i], oneBandPass[i])) << "band-pass double " << i;
                            ASSERT_TRUE(Same(value[k][i], oneValue[i])) << "value double " << i;
                            if (doubles) {
                                const double got = (inPlace ? io64 : out64)[at];
                                ASSERT_TRUE(Same(got, static_cast<double>(oneOutput[i]))) << "output " << i;
                            } else {
                                ASSERT_TRUE(Same((inPlace ? io : out)[at], oneOutput[i])) << "output " << i;
                            }
                        }
                    }
                    // The padding of each row is left as it was.
                    for (std::size_t i = 0; i < n; ++i) {
                        for (std::size_t k = m; k < static_cast<std::size_t>(stride); ++k) {
                            const std::size_t at = i * static_cast<std::size_t>(stride) + k;
                            if (doubles) {
                                ASSERT_EQ(Bits((inPlace ? io64 : out64)[at]), Bits(inPlace ? values[at] : -7.0));
                            } else {
                                ASSERT_EQ(Bits((inPlace ? io : out)[at]), Bits(inPlace ? cast[at] : -7.0f));
                            }
                        }
                    }
                }
            }
        }
    }
}
#endif

INSTANTIATE_TEST_SUITE_P(Cases, KernelDoubles, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KernelCase>& param) {
                             return "Case" + std::to_string(param.index);
                         });
