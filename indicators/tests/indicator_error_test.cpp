/*
 * Pins the error variants and the two argument checks that produce them. A table ties each variant
 * to its index and its display text, so reordering the alternatives or rewording a message fails
 * here. The remaining tests call check_period and check_multiplier on both sides of their limits
 * and compare either the whole error or its text.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "tarvex/indicators/indicator_error.hpp"

namespace tarvex::indicators {
namespace indicator_error_test {

using E = IndicatorError;

TEST(IndicatorError, DisplayTextsByVariant) {
    const struct {
        IndicatorError error;
        size_t index;
        const char* text;
    } cases[] = {
        {E(E::ZeroPeriod{}), 0, "period must be greater than zero"},
        {E(E::InvalidPeriod{"RVI period must be >= 2"}), 1, "invalid period: RVI period must be >= 2"},
        {E(E::NonFiniteInput{}), 2, "input value must be finite (got NaN or infinity)"},
        {E(E::InvalidCandle{"high must be >= low"}), 3, "invalid candle: high must be >= low"},
        {E(E::InvalidTick{"x"}), 4, "invalid tick: x"},
        {E(E::NonPositiveMultiplier{}), 5, "multiplier must be greater than zero"},
        {E(E::InvalidOrderBook{"x"}), 6, "invalid order book: x"},
        {E(E::InvalidTrade{"x"}), 7, "invalid trade: x"},
        {E(E::InvalidDerivativesTick{"x"}), 8, "invalid derivatives tick: x"},
        {E(E::InvalidCrossSection{"x"}), 9, "invalid cross-section: x"},
        {E(E::InvalidParameter{"mar must be finite"}), 10, "invalid parameter: mar must be finite"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.index(), c.index);
        EXPECT_EQ(c.error.display(), c.text);
    }
}

TEST(IndicatorError, PeriodRuleBounds) {
    // Both ends of the range are inclusive: 1 and MAX_PERIOD pass. Zero has its own variant, while
    // a period one past the maximum is an InvalidPeriod carrying a text.
    EXPECT_EQ(check_period(0).error(), E::zero_period());
    EXPECT_TRUE(check_period(1).has_value());
    EXPECT_TRUE(check_period(MAX_PERIOD).has_value());
    const auto above = check_period(MAX_PERIOD + 1);
    ASSERT_FALSE(above.has_value());
    EXPECT_EQ(above.error().display(),
              "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)");
}

TEST(IndicatorError, MultiplierMustBeFiniteAndPositive) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN compares false with everything, so a check written only as "refuse when value <= 0"
    // would let it through. -0.0 equals 0.0 and is refused with it.
    for (double refused : {0.0, -0.0, -1.0, inf, -inf, nan})
        EXPECT_EQ(check_multiplier(refused).error().display(), "multiplier must be greater than zero") << refused;
    // The smallest positive subnormal passes, so the limit is zero itself, with no tolerance above
    // it.
    EXPECT_TRUE(check_multiplier(std::numeric_limits<double>::denorm_min()).has_value());
    EXPECT_TRUE(check_multiplier(2.0).has_value());
}

}  // namespace indicator_error_test
}  // namespace tarvex::indicators
