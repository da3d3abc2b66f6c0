// The shared steps of the trend family that other families' kinds embed, tested on their own.
#include <cmath>
#include <initializer_list>

#include <gtest/gtest.h>

#include "support/constants.hpp"
#include "tarvex/indicators/cmo_kernel.hpp"
#include "tarvex/indicators/heikin_ashi_bar.hpp"
#include "tarvex/indicators/smma_state.hpp"

namespace tarvex::indicators {
namespace trend_kernels_test {

using testing::Inf;
using testing::NaN;
using testing::none;
using Results = std::vector<std::optional<double>>;

Results cmo(uint64_t n, std::initializer_list<double> xs) {
    auto state = CmoState::create(n);
    EXPECT_TRUE(state.has_value());
    Results out;
    for (const double x : xs) out.push_back(cmo_update(*state, x));
    return out;
}

TEST(CmoKernel, WorkedExamples) {
    EXPECT_EQ(cmo(2, {1, 2, 3, 2}), (Results{none, none, 100.0, 0.0}));
    EXPECT_EQ(cmo(3, {10, 11, 12, 11, 13}), (Results{none, none, none, 33.333333333333336, 50.0}));
    // A constant price reads 0, not 50; a refused input changes nothing.
    EXPECT_EQ(cmo(2, {7, NaN, 7, Inf, 7, 7}), (Results{none, none, none, none, 0.0, 0.0}));
}

TEST(CmoKernel, FlatWindowAfterMovesReadsZero) {
    // The moves 0.1 and 0.5 leave 5.6e-17 in the up sum once both have left the window.
    const Results got = cmo(2, {0.1, 0.2, 0.7, 0.7, 0.7});
    EXPECT_EQ(got.back(), 0.0);
}

TEST(CmoKernel, PeriodRule) {
    EXPECT_EQ(CmoState::create(0).error(), IndicatorError::zero_period());
    EXPECT_EQ(CmoState::create(MAX_PERIOD + 1).error(), IndicatorError::invalid_period(MAX_PERIOD_TEXT));
    EXPECT_EQ(CmoState::create(14)->moves.capacity(), 14u);
}

TEST(SmmaState, ConstructorSharedWithFisherAndMcGinley) {
    EXPECT_EQ(SmmaState::create(0).error(), IndicatorError::zero_period());
    EXPECT_EQ(SmmaState::create(MAX_PERIOD + 1).error(), IndicatorError::invalid_period(MAX_PERIOD_TEXT));
    const auto s = SmmaState::create(5);
    ASSERT_TRUE(s.has_value());
    EXPECT_FALSE(s->value.has_value());
    EXPECT_EQ(s->window.capacity(), 5u);
    EXPECT_TRUE(s->window.empty());
    EXPECT_EQ(s->n, 5u);
    EXPECT_FALSE(std::signbit(s->sum));
}

TEST(HeikinAshiBar, ExtremesIgnoreNaN) {
    const HeikinAshiBar first = heikin_ashi_bar(10, NaN, NaN, 11, std::nullopt);
    EXPECT_TRUE(std::isnan(first.close));
    EXPECT_EQ(first.open, 10.5);
    EXPECT_EQ(first.high, 10.5);  // max(max(NaN, 10.5), NaN)
    EXPECT_EQ(first.low, 10.5);
}

}  // namespace trend_kernels_test
}  // namespace tarvex::indicators
