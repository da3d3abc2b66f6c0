// Worked examples of the Fibonacci retracement and extension levels, on flat candles: every
// candle after the first confirms the pivot at the candle before it (the first is a high).
#include <gtest/gtest.h>

#include "chart_fields.hpp"
#include "support/examples.hpp"
#include "tarvex/indicators/factory.hpp"

namespace tarvex::indicators::testing {
namespace chart_fib_levels_test {

using chart_fields::named;
using namespace std::string_view_literals;

// Pivots 120, 100 and then, confirmed on the fourth candle, 200: the swing 100 -> 200 is the
// latest from there on, and the last candle confirms nothing.
const std::vector<Input> SWING_100_TO_200 = flat_candles({120, 100, 200, 190, 195});

const auto RETRACEMENT_NAMES = {"level_0"sv,   "level_236"sv, "level_382"sv, "level_500"sv,
                                "level_618"sv, "level_786"sv, "level_1000"sv};

const Example FIB_LEVELS[] = {
    // level_0 at the newest pivot; 200 - 78.6 rounds to 121.39999999999999.
    {.name = "Retracement",
     .kind = "FibRetracement",
     .inputs = SWING_100_TO_200,
     .values = {none, none, 100.0, 200.0, 200.0},
     .fields = named(RETRACEMENT_NAMES, {200, 176.4, 161.8, 150, 138.2, 121.39999999999999, 100}),
     .warmup = 2},
    {.name = "Extension",
     .kind = "FibExtension",
     .inputs = SWING_100_TO_200,
     .values = {none, none, 94.56, 227.2, 227.2},
     .fields = named({"level_1272", "level_1414", "level_1618", "level_2000", "level_2618"},
                     {227.2, 241.4, 261.8, 300, 361.8}),
     .warmup = 2},
    {.name = "GoldenPocket",
     .kind = "GoldenPocket",
     .inputs = SWING_100_TO_200,
     .values = {none, none, 112.36, 135.0, 135.0},
     .fields = named({"low", "mid", "high"}, {135, 136.6, 138.2}),
     .warmup = 2},
    // A 100, B 200, C 150: the swing A -> B projected from C.
    {.name = "Projection",
     .kind = "FibProjection",
     .inputs = flat_candles({120, 100, 200, 150, 160}),
     .values = {none, none, none, 187.64, 211.8},
     .fields = named({"level_618", "level_1000", "level_1618", "level_2618"}, {211.8, 250, 311.8, 411.8}),
     .warmup = 3},
    // Pivots 120, 100, 130, 110, 150, 140: the largest swing is 110 -> 150.
    {.name = "AutoFibLargestSwing",
     .kind = "AutoFib",
     .inputs = flat_candles({120, 100, 130, 110, 150, 140, 148}),
     .values = {none, none, 100.0, 130.0, 130.0, 150.0, 150.0},
     .fields = named(RETRACEMENT_NAMES, {150, 140.56, 134.72, 130, 125.28, 118.56, 110}),
     .warmup = 2},
    // Swings 120 -> 100 and 100 -> 120 are equally large: the later one wins.
    {.name = "AutoFibTieGoesToLaterSwing",
     .kind = "AutoFib",
     .inputs = flat_candles({120, 100, 120, 110}),
     .values = {none, none, 100.0, 120.0},
     .fields = named(RETRACEMENT_NAMES, {120, 115.28, 112.36, 110, 107.64, 104.28, 100})},
    // An input without a candle answers nothing and leaves the tracker as it was.
    {.name = "RetracementSkipsInputsWithoutCandle",
     .kind = "FibRetracement",
     .inputs = {candle(120, 120, 120, 120), price(7), candle(100, 100, 100, 100), price(8), candle(200, 200, 200, 200),
                candle(190, 190, 190, 190), price(9), candle(195, 195, 195, 195)},
     .values = {none, none, none, none, 100.0, 200.0, none, 200.0}},
    // An infinite high makes the levels infinite: no value until a finite swing replaces it.
    {.name = "RetracementInfiniteSwing",
     .kind = "FibRetracement",
     .inputs = {candle(120, 120, 100, 110), candle(100, Inf, 100, 100), candle(100, 100, 90, 95),
                candle(100, 100, 95, 95), candle(85, 85, 80, 80)},
     .values = {none, none, none, none, 100.0}},
};

INSTANTIATE_TEST_SUITE_P(FibonacciLevels, KindExample, ::testing::ValuesIn(FIB_LEVELS), example_name);

TEST(FibonacciLevels, InputWithoutCandleClearsTheLevels) {
    for (const char* kind : {"FibRetracement", "AutoFib", "FibExtension", "FibProjection", "GoldenPocket"}) {
        SCOPED_TRACE(kind);
        auto built = create_indicator(kind, {}, std::nullopt);
        ASSERT_TRUE(built.has_value());
        Indicator& indicator = **built;
        ASSERT_TRUE(run_inputs(indicator, flat_candles({120, 100, 200, 150, 160})).back().has_value());
        EXPECT_FALSE(indicator.outputs().empty());
        EXPECT_EQ(indicator.update(price(160).record()), std::nullopt);
        EXPECT_TRUE(indicator.outputs().empty());
    }
}

}  // namespace chart_fib_levels_test
}  // namespace tarvex::indicators::testing
