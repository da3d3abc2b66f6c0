// Worked examples of the moving-average kinds, built through the factory, one row per kind and case.
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tarvex/indicators/factory.hpp"

namespace tarvex::indicators {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
using Results = std::vector<std::optional<double>>;
constexpr std::nullopt_t none = std::nullopt;

Results run(std::string_view kind, double period, const std::vector<double>& prices) {
    auto built = create_indicator(kind, std::vector<double>{period}, std::nullopt);
    EXPECT_TRUE(built.has_value());
    Results out;
    IndicatorInput input;
    for (double p : prices) {
        input.price = p;
        out.push_back((*built)->update(input));
    }
    return out;
}

struct Example {
    const char* name;
    const char* kind;
    double period;
    std::vector<double> prices;
    Results expected;
};

class MovingAverageExamples : public ::testing::TestWithParam<Example> {};

TEST_P(MovingAverageExamples, Values) {
    const Example& e = GetParam();
    EXPECT_EQ(run(e.kind, e.period, e.prices), e.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MovingAverageExamples,
    ::testing::Values(
        Example{"SmaThree", "Sma", 3, {1, 2, 3, 4, 8}, {none, none, 2.0, 3.0, 5.0}},
        Example{"SmaOnePassesPrices", "Sma", 1, {0.1, -3, 7.5}, {0.1, -3.0, 7.5}},
        Example{"SmaSkipsNonFinite", "Sma", 2, {1, NaN, 3, Inf, 5}, {none, none, 2.0, none, 4.0}},
        // The running sum stays infinite until its next exact re-sum.
        Example{"SmaOverflowIsNotReported", "Sma", 2, {1e308, 1e308, 1.0, 1.0}, {none, none, none, none}},
        Example{"EmaThree", "Ema", 3, {1, 2, 3, 4}, {none, none, 2.0, 3.0}},
        Example{"EmaOnePassesPrices", "Ema", 1, {0.1, -3, 7.5}, {0.1, -3.0, 7.5}},
        Example{"EmaSkipsNonFinite", "Ema", 3, {1, NaN, 2, -Inf, 3, 4}, {none, none, none, none, 2.0, 3.0}},
        Example{"EmaFusedStep", "Ema", 2, {1, 2, 4},
                {none, 1.5, std::fma(2.0 / 3.0, 4.0, (1.0 - 2.0 / 3.0) * 1.5)}},
        // The overflowed value stays in the state, so later updates go on from infinity.
        Example{"EmaOverflowStaysInState", "Ema", 2, {1.5e308, 1.5e308, 1.0}, {none, none, none}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MovingAverages, NonFinitePriceLeavesTheStateAsIfItHadNotCome) {
    for (const char* kind : {"Sma", "Ema"}) {
        const std::vector<double> clean{3, 1, 4, 1, 5, 9, 2, 6};
        std::vector<double> noisy;
        for (double p : clean) {
            noisy.push_back(p);
            noisy.push_back(NaN);
        }
        Results kept;
        for (const auto& v : run(kind, 3, noisy))
            if (v) kept.push_back(v);
        Results expected;
        for (const auto& v : run(kind, 3, clean))
            if (v) expected.push_back(v);
        EXPECT_EQ(kept, expected) << kind;
    }
}

TEST(MovingAverages, InterfaceAnswers) {
    for (const char* kind : {"Sma", "Ema"}) {
        auto built = create_indicator(kind, std::vector<double>{20}, std::nullopt);
        ASSERT_TRUE(built.has_value());
        Indicator& indicator = **built;
        EXPECT_EQ(indicator.warmup(), 20u);
        EXPECT_TRUE(indicator.outputs().empty());
        EXPECT_FALSE(indicator.needs_reference());
        EXPECT_FALSE(indicator.needs_book());
        IndicatorInput input;
        for (int i = 0; i < 25; ++i) {
            input.price = 100 + i;
            indicator.update(input);
        }
        EXPECT_TRUE(indicator.outputs().empty());
        EXPECT_EQ(indicator.warmup(), 20u);
    }
}

TEST(MovingAverages, ReadOnlyThePrice) {
    // A record without a candle still advances a price kind.
    auto sma = *create_indicator("Sma", std::vector<double>{2}, std::nullopt);
    IndicatorInput input;
    input.price = 2;
    EXPECT_FALSE(sma->update(input).has_value());
    input.price = 4;
    input.candle = Candle{100, 100, 100, 100, 1, 0};
    EXPECT_EQ(sma->update(input), 3.0);
}

}  // namespace
}  // namespace tarvex::indicators
