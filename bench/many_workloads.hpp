// The workloads of many calls at once, the same in both timing programs: a
// universe of 64 symbols (one random walk each, period 20) of 10^4 samples,
// or of counts spread over 10^3 to 10^5; one series alone in a batch; a sweep
// of 96 periods (5 to 100) on one series of 10^5. Each is a batch of calls
// for VossFiltersRunCalls, every call with an output of its own, and can be
// run call by call through the batch entry points instead, which is what
// the batch is measured against.
#ifndef VOSSFILTERS_BENCH_MANY_WORKLOADS_HPP
#define VOSSFILTERS_BENCH_MANY_WORKLOADS_HPP

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "baselines.hpp"
#include "vossfilters_stream.h"

namespace many {

constexpr std::int32_t kPeriod = 20;
constexpr std::int32_t kSeries = 64;
constexpr std::int32_t kCount = 10000;
constexpr std::int32_t kSweepPeriods = 96;  // periods 5 to 100
constexpr std::int32_t kSweepCount = 100000;
constexpr std::int32_t kOneCount = 10000;

class Batch {
public:
    // One call per input, each with its period (predict -1: the band-pass).
    Batch(std::vector<std::vector<float>> inputs, std::vector<std::int32_t> periods, std::int32_t predict,
          bool oneInput)
        : inputs_(std::move(inputs)) {
        calls_.reserve(periods.size());
        outputs_.reserve(periods.size());
        for (std::size_t k = 0; k < periods.size(); ++k) {
            const std::vector<float>& input = inputs_[oneInput ? 0 : k];
            outputs_.emplace_back(input.size());
            VossFiltersCall call{};
            call.input = input.data();
            call.output = outputs_.back().data();
            call.kind = predict < 0 ? VOSSFILTERS_STREAM_WIDE_BAND_PASS : VOSSFILTERS_STREAM_VOSS;
            call.period = periods[k];
            call.predict = predict < 0 ? 0 : predict;
            call.count = static_cast<std::int32_t>(input.size());
            calls_.push_back(call);
            samples_ += static_cast<double>(input.size());
        }
    }

    VossFiltersCall* calls() { return calls_.data(); }
    std::int32_t size() const { return static_cast<std::int32_t>(calls_.size()); }
    // Series-samples in the batch: the sum of its counts.
    double samples() const { return samples_; }
    float last() const { return outputs_.back().back(); }

    // Every call through the batch entry points, one after the other.
    template <typename Wide, typename Voss>
    void RunSingly(Wide wide, Voss voss) const {
        for (const VossFiltersCall& c : calls_) {
            if (c.kind == VOSSFILTERS_STREAM_WIDE_BAND_PASS) {
                wide(c.input, c.period, c.count, c.output);
            } else {
                voss(c.input, c.period, c.predict, c.count, c.output);
            }
        }
    }

private:
    std::vector<std::vector<float>> inputs_;
    std::vector<std::vector<float>> outputs_;
    std::vector<VossFiltersCall> calls_;
    double samples_ = 0.0;
};

// 64 counts from 10^3 to 10^5, evenly spaced in their logarithm and put in a
// fixed shuffled order, so that long and short series follow one another.
inline std::vector<std::int32_t> SpreadCounts() {
    std::vector<std::int32_t> counts(kSeries);
    for (std::int32_t k = 0; k < kSeries; ++k) {
        const std::int32_t at = (k * 37) % kSeries;  // 37 is prime to 64
        counts[static_cast<std::size_t>(at)] =
            static_cast<std::int32_t>(std::lround(1000.0 * std::pow(100.0, k / static_cast<double>(kSeries - 1))));
    }
    return counts;
}

// A universe: series k a random walk of its own (seed 20 + k) of counts[k]
// samples, period 20.
inline Batch Universe(std::int32_t predict, const std::vector<std::int32_t>& counts) {
    std::vector<std::vector<float>> inputs;
    for (std::size_t k = 0; k < counts.size(); ++k) {
        inputs.push_back(baseline::RandomWalk(counts[k], 20u + static_cast<unsigned>(k)));
    }
    return Batch(std::move(inputs), std::vector<std::int32_t>(counts.size(), kPeriod), predict, false);
}

inline Batch Universe(std::int32_t predict) { return Universe(predict, std::vector<std::int32_t>(kSeries, kCount)); }

// A sweep: periods 5 to 100 on one random walk of 10^5 samples.
inline Batch Sweep(std::int32_t predict) {
    std::vector<std::int32_t> periods(kSweepPeriods);
    for (std::int32_t k = 0; k < kSweepPeriods; ++k) periods[static_cast<std::size_t>(k)] = 5 + k;
    std::vector<std::vector<float>> inputs;
    inputs.push_back(baseline::RandomWalk(kSweepCount));
    return Batch(std::move(inputs), std::move(periods), predict, true);
}

inline std::string KindName(std::int32_t predict) {
    return predict < 0 ? "WideBandPassFilter" : "Voss/" + std::to_string(predict);
}

}  // namespace many

#endif
