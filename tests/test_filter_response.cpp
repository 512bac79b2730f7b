// The filters do what they are for: the band-pass passes its centre period
// and attenuates cycles of half and twice that period; the Voss predictor
// leads the band-pass by about `predict` samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "test_series.hpp"
#include "vossfilters.h"

namespace {

constexpr std::size_t kCount = 4000, kSettled = 2000;

// Root mean square once the filter has settled (peaks of a sampled sine
// depend on where the samples fall).
double SettledRms(const std::vector<float>& series) {
    double sum = 0.0;
    for (std::size_t i = kSettled; i < series.size(); ++i) sum += static_cast<double>(series[i]) * series[i];
    return std::sqrt(sum / static_cast<double>(series.size() - kSettled));
}

double Gain(std::int32_t period, double cycle) {
    const auto input = testing_series::Sine(kCount, cycle, 10.0);
    std::vector<float> output(kCount);
    WideBandPassFilter(input.data(), period, static_cast<std::int32_t>(kCount), output.data());
    return SettledRms(output) / SettledRms(input);
}

}  // namespace

TEST(FilterResponse, BandPassPassesTheCentrePeriodAndStopsOthers) {
    for (std::int32_t period : {10, 20, 40}) {
        EXPECT_NEAR(Gain(period, period), 1.0, 0.03) << period;
        // The transfer function gives about 0.16 at half and twice the period.
        EXPECT_LT(Gain(period, period / 2.0), 0.25) << period;
        EXPECT_LT(Gain(period, period * 2.0), 0.25) << period;
    }
}

TEST(FilterResponse, VossLeadsTheBandPassByAboutPredictSamples) {
    constexpr std::int32_t period = 20;
    const auto input = testing_series::Sine(kCount, period, 10.0);
    std::vector<float> bandPass(kCount), voss(kCount);
    WideBandPassFilter(input.data(), period, static_cast<std::int32_t>(kCount), bandPass.data());
    for (std::int32_t predict : {1, 2, 3}) {
        Voss(input.data(), period, predict, static_cast<std::int32_t>(kCount), voss.data());
        // The shift that best aligns voss[i] with bandPass[i + lead].
        int bestLead = 0;
        double bestScore = -1e300;
        for (int lead = -5; lead <= 8; ++lead) {
            double score = 0.0;
            for (std::size_t i = kSettled; i + 8 < kCount; ++i) {
                score += static_cast<double>(voss[i]) * bandPass[static_cast<std::size_t>(static_cast<long>(i) + lead)];
            }
            if (score > bestScore) { bestScore = score; bestLead = lead; }
        }
        EXPECT_NEAR(bestLead, predict, 1) << "predict " << predict;
    }
}
