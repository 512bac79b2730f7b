// Many host threads calling both entry points at once, in other rounds the
// same call as a stream of their own or a batch of calls through the
// many-series function (whose lanes work in memory of the call's own),
// released together so their calls overlap. Every thread has its own arguments and its own output
// (some calls in place, on the thread's own array), and every result must be
// bit for bit the one the same call gives alone, with nothing written past
// output[count). ThreadSanitizer runs this program in CI.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "entry_points.hpp"
#include "test_series.hpp"
#include "vossfilters.h"
#include "vossfilters_stream.h"

namespace {

constexpr int kThreads = 32;
constexpr int kRoundsPerThread = 500;
constexpr std::size_t kTail = 16;                  // elements checked past output[count)
constexpr std::uint32_t kSentinelBits = 0x7fc0beefu;  // a quiet NaN no filter produces

struct Call {
    bool voss;
    bool inPlace;
    std::int32_t period, predict, count;
};

// A spread of arguments: both entry points, short and long series, warm-up
// boundaries, period 0 and negative periods, predict from -1 to 10.
std::vector<Call> MakeCalls() {
    const std::int32_t periods[] = {20, 0, -14, 3, 48, 7, 2, 101};
    const std::int32_t counts[] = {1, 5, 6, 8, 9, 64, 333, 1000, 2500};
    std::vector<Call> calls;
    std::uint32_t k = 0;
    for (std::int32_t count : counts) {
        for (std::int32_t period : periods) {
            const bool voss = (k % 3) != 0;
            const std::int32_t predict = voss ? static_cast<std::int32_t>(k % 11) - 1 : 0;
            calls.push_back({voss, (k % 5) == 0, period, predict, count});
            ++k;
        }
    }
    // Beside the grid: odd lengths, a wider predictor, period 0 alone.
    for (const Call& call : {Call{false, false, 20, 0, 1000}, Call{true, false, 20, 1, 1000},
                             Call{true, false, 14, 3, 777}, Call{false, false, 0, 0, 50},
                             Call{true, false, 48, 10, 2000}, Call{false, false, 3, 0, 9},
                             Call{true, false, -30, 2, 500}, Call{true, false, 20, -1, 64}}) {
        calls.push_back(call);
    }
    return calls;
}

using testing_series::Bits;

// Runs one call on `buffer` (count + kTail floats, tail preset to the sentinel).
void RunCall(const Call& call, const std::vector<float>& input, std::vector<float>& buffer) {
    const float* source = input.data();
    if (call.inPlace) {
        std::copy(input.begin(), input.end(), buffer.begin());
        source = buffer.data();
    }
    const entry_points::Filters library{WideBandPassFilter, Voss};
    library(call.voss, source, call.period, call.predict, call.count, buffer.data());
}

// The same call as a stream of its own, fed blocks of 100 values (in place
// when the call is): the batch call's bits, from a stream made and dropped
// on this thread while others do the same.
void RunStream(const Call& call, const std::vector<float>& input, std::vector<float>& buffer) {
    const float* source = input.data();
    if (call.inPlace) {
        std::copy(input.begin(), input.end(), buffer.begin());
        source = buffer.data();
    }
    VossFiltersStream* s = nullptr;
    const VossFiltersStreamStatus status = call.voss ? VossFiltersVossStreamCreate(call.period, call.predict, &s)
                                                     : VossFiltersWideBandPassStreamCreate(call.period, &s);
    if (status != VOSSFILTERS_STREAM_OK) return;  // the comparison then fails
    for (std::int32_t at = 0; at < call.count; at += 100) {
        (void)VossFiltersStreamUpdateMany(s, source + at, std::min(100, call.count - at), buffer.data() + at);
    }
    (void)VossFiltersStreamDestroy(s);
}

std::vector<float> FreshBuffer(const Call& call) {
    float sentinel;
    std::memcpy(&sentinel, &kSentinelBits, sizeof sentinel);
    return std::vector<float>(static_cast<std::size_t>(call.count) + kTail, sentinel);
}

// Calls c .. c + kBatch - 1 of the table (wrapping) as one batch, each in a
// buffer of its own: the first whose result differs from `alone`, or -1.
constexpr std::size_t kBatch = 12;
int RunBatch(const std::vector<Call>& table, std::size_t c, const std::vector<std::vector<float>>& inputs,
             const std::vector<std::vector<float>>& alone) {
    std::vector<std::vector<float>> buffers;
    std::vector<VossFiltersCall> batch;
    for (std::size_t k = 0; k < kBatch; ++k) {
        const std::size_t at = (c + k) % table.size();
        const Call& call = table[at];
        buffers.push_back(FreshBuffer(call));
        if (call.inPlace) std::copy(inputs[at].begin(), inputs[at].end(), buffers.back().begin());
    }
    for (std::size_t k = 0; k < kBatch; ++k) {
        const std::size_t at = (c + k) % table.size();
        const Call& call = table[at];
        batch.push_back({call.inPlace ? buffers[k].data() : inputs[at].data(), buffers[k].data(),
                         call.voss ? VOSSFILTERS_STREAM_VOSS : VOSSFILTERS_STREAM_WIDE_BAND_PASS, call.period,
                         call.predict, call.count, -1, 0});
    }
    (void)VossFiltersRunCalls(batch.data(), static_cast<std::int32_t>(kBatch));
    for (std::size_t k = 0; k < kBatch; ++k) {
        const std::size_t at = (c + k) % table.size();
        // Lanes against the call alone: any NaN for any NaN among the
        // outputs, the tail bit for bit.
        if (testing_series::FirstValueDifference(buffers[k], alone[at], static_cast<std::size_t>(table[at].count)) != -1) {
            return static_cast<int>(at);
        }
    }
    return -1;
}

}  // namespace

TEST(ConcurrencyStress, OverlappingCallsMatchTheSameCallsMadeAlone) {
    const std::vector<Call> calls = MakeCalls();
    std::vector<std::vector<float>> inputs, alone;
    for (std::size_t c = 0; c < calls.size(); ++c) {
        inputs.push_back(testing_series::RandomWalk(static_cast<std::size_t>(calls[c].count),
                                                    static_cast<std::uint32_t>(c) + 1));
        std::vector<float> buffer = FreshBuffer(calls[c]);
        RunCall(calls[c], inputs.back(), buffer);
        alone.push_back(buffer);
    }

    std::atomic<int> waiting{kThreads};
    std::vector<int> mismatches(kThreads, 0), firstBad(kThreads, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Start together, so the calls of different threads overlap.
            waiting.fetch_sub(1);
            while (waiting.load() > 0) std::this_thread::yield();
            for (int round = 0; round < kRoundsPerThread; ++round) {
                // Each thread walks the table with its own stride and offset.
                const std::size_t c =
                    (static_cast<std::size_t>(t) * 7 + static_cast<std::size_t>(round) * (2 * t + 1)) %
                    calls.size();
                if (round % 3 == 2) {
                    const int bad = RunBatch(calls, c, inputs, alone);
                    if (bad >= 0 && mismatches[t]++ == 0) firstBad[t] = bad;
                    continue;
                }
                std::vector<float> buffer = FreshBuffer(calls[c]);
                // The same call: the same bits, NaNs included. A stream
                // against the call: any NaN for any NaN among the outputs.
                bool same;
                if (round % 3 == 0) {
                    RunCall(calls[c], inputs[c], buffer);
                    same = std::memcmp(buffer.data(), alone[c].data(), buffer.size() * sizeof(float)) == 0;
                } else {
                    RunStream(calls[c], inputs[c], buffer);
                    same = testing_series::FirstValueDifference(buffer, alone[c],
                                                                static_cast<std::size_t>(calls[c].count)) == -1;
                }
                if (!same && mismatches[t]++ == 0) firstBad[t] = static_cast<int>(c);
            }
        });
    }
    for (auto& thread : threads) thread.join();

    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(mismatches[t], 0) << "thread " << t << ", first differing call #" << firstBad[t];
    }
    // The results compared against are themselves sound: the tail past
    // output[count) is untouched.
    for (std::size_t c = 0; c < calls.size(); ++c) {
        const std::size_t n = static_cast<std::size_t>(calls[c].count);
        for (std::size_t i = n; i < n + kTail; ++i) {
            ASSERT_EQ(Bits(alone[c][i]), kSentinelBits) << "call #" << c << " wrote index " << i;
        }
    }
}
