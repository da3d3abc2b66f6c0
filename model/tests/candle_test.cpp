/*
 * Runs Candle::create over a table of prices and volumes, and checks either the candle returned or
 * the exact error text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tarvex/model/candle.hpp"

namespace tarvex::model {
namespace candle_test {

// Several rows break more than one rule, which pins down which message wins. With an infinite
// close and a NaN volume the price message is expected, and with a high below the low and a volume
// of -1 the volume message is.
TEST(Candle, ChecksInOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double o, h, l, c, v;
        const char* text;  // nullptr: accepted
    } cases[] = {
        {1, 2, 0.5, 1.5, 10, nullptr},
        {1, 1, 1, 1, -0.0, nullptr},
        {1, 1, 1, 1, 0, nullptr},
        {nan, 2, 0.5, 1.5, 10, "open, high, low, close must all be finite"},
        {1, 2, 0.5, inf, nan, "open, high, low, close must all be finite"},
        {1, 2, 0.5, 1.5, inf, "volume must be finite"},
        // The volume tests come before the price relations.
        {1, 0.5, 2, 1.5, -1, "volume must be non-negative"},
        {1, 0.5, 2, 1.5, 1, "high must be >= low"},
        {3, 2, 0.5, 1.5, 1, "high must be >= open and >= close"},
        {10, 9, 8, 9, 1, "high must be >= open and >= close"},
        {1, 2, 1.2, 1.5, 1, "low must be <= open and <= close"},
    };
    for (const auto& c : cases) {
        const auto candle = Candle::create(c.o, c.h, c.l, c.c, c.v, 60'000);
        if (c.text == nullptr) {
            ASSERT_TRUE(candle.has_value());
            EXPECT_EQ(*candle, (Candle{c.o, c.h, c.l, c.c, c.v, 60'000}));
        } else {
            // ASSERT leaves the test on failure, because error() must not be called on a result
            // that holds a candle.
            ASSERT_FALSE(candle.has_value()) << c.text;
            EXPECT_EQ(candle.error().text, c.text);
            EXPECT_EQ(candle.error().display(), std::string("invalid candle: ") + c.text);
        }
    }
}

}  // namespace candle_test
}  // namespace tarvex::model
