// Worked examples of the Fibonacci geometry and confluence kinds, on flat candles: a candle at a
// new swing price confirms the pivot before it, and candles in between neither extend the leg
// nor reverse it, so the pivots sit on the candles chosen.
#include <gtest/gtest.h>

#include "chart_fields.hpp"
#include "support/examples.hpp"
#include "tarvex/indicators/factory.hpp"

namespace tarvex::indicators::testing {
namespace chart_fib_geometry_test {

using chart_fields::named;

std::vector<double> repeated(double price, size_t count) { return std::vector<double>(count, price); }

std::vector<Input> flat_series(std::initializer_list<std::vector<double>> runs) {
    std::vector<Input> out;
    for (const auto& run : runs)
        for (const double p : run) out.push_back(candle(p, p, p, p));
    return out;
}

// A = 100 (a low) on candle 10, B = 200 (a high) on candle 20, confirmed on candle 21; candles
// up to 30 stay between the down-leg's extreme 190 and its reversal bound 199.5.
std::vector<Input> swing_a_to_b(size_t candles) {
    auto inputs = flat_series({{120, 110}, repeated(111, 8), {100}, repeated(102, 9), {200, 190}, repeated(195, 9)});
    inputs.resize(candles);
    return inputs;
}

Results none_then(size_t count, std::initializer_list<double> values) {
    Results out(count, none);
    out.insert(out.end(), values.begin(), values.end());
    return out;
}

const Example FIB_GEOMETRY[] = {
    // Candle 20 reads the swing 120 -> 100 (f = 2); from candle 21 on the swing A -> B.
    {.name = "FanAtCandle25",
     .kind = "FibFan",
     .inputs = swing_a_to_b(26),
     .values = none_then(20, {95.28, 167.98000000000002, 174.16, 180.34, 186.51999999999998, 192.7}),
     .fields = named({"fan_382", "fan_500", "fan_618"}, {192.7, 175, 157.3}),
     .warmup = 2},
    {.name = "FanAtCandle30",
     .kind = "FibFan",
     .inputs = swing_a_to_b(31),
     .values = none_then(20, {95.28, 167.98000000000002, 174.16, 180.34, 186.51999999999998, 192.7, 198.88, 205.06,
                              211.24, 217.42, 223.6}),
     .fields = named({"fan_382", "fan_500", "fan_618"}, {223.6, 200, 176.4})},
    // u = 0.5 on candle 25; on candle 30 (u = 1) the arcs have closed on B.
    {.name = "ArcsAtCandle25",
     .kind = "FibArcs",
     .inputs = swing_a_to_b(26),
     .values = none_then(20, {100.0, 161.99147990252712, 162.57179673027304, 163.55952250587268, 164.9891216905374,
                              166.91782957543444}),
     .fields = named({"arc_382", "arc_500", "arc_618"}, {166.91782957543444, 156.69872981077808, 146.4796300461217}),
     .warmup = 2},
    {.name = "ArcsAtCandle30",
     .kind = "FibArcs",
     .inputs = swing_a_to_b(31),
     .values = none_then(20, {100.0, 161.99147990252712, 162.57179673027304, 163.55952250587268, 164.9891216905374,
                              166.91782957543444, 169.44, 172.71974340296632, 177.08, 183.34900603567462, 200.0}),
     .fields = named({"arc_382", "arc_500", "arc_618"}, {200, 200, 200})},
    // A = 100 on candle 2, B = 150 on candle 7, C = 110 on candle 12, confirmed on candle 14:
    // slope 1, width 45.
    {.name = "Channel",
     .kind = "FibChannel",
     .inputs = flat_series({{120, 110, 100}, repeated(103, 4), {150}, repeated(145, 4), {110, 113, 120}}),
     .values = none_then(12, {171.42857142857144, 175.71428571428572, 112.0}),
     .fields = named({"base", "level_618", "level_1000", "level_1618"}, {112, 139.81, 157, 184.81}),
     .warmup = 3},
    // The one pivot 100 on candle 0 is enough; the zones are counted from its candle.
    {.name = "TimeZones",
     .kind = "FibTimeZones",
     .inputs = flat_series({{100, 90}, repeated(91, 8)}),
     .values = {none, 1.0, 1.0, 1.0, 0.0, 1.0, 0.0, 0.0, 1.0, 0.0},
     .fields = named({"on_zone", "bars_to_next"}, {0, 4}),
     .warmup = 2},
    // Pivots 200, 100, 150: no two of the six levels within 3 %, so the last one (the 61.8 %
    // retracement of 100 -> 150) with strength 1.
    {.name = "ConfluenceWithoutCluster",
     .kind = "FibConfluence",
     .inputs = flat_candles({200, 100, 150, 140}),
     .values = {none, none, none, 119.1},
     .fields = named({"price", "strength"}, {119.1, 1}),
     .warmup = 3},
    // Pivots 200, 100, 160, 120: 138.2, 137.08, 135.28 and 140 cluster; price is their mean.
    {.name = "ConfluenceCluster",
     .kind = "FibConfluence",
     .inputs = flat_candles({200, 100, 160, 120, 130}),
     .values = {none, none, none, 137.64, 137.64},
     .fields = named({"price", "strength"}, {137.64, 4})},
};

INSTANTIATE_TEST_SUITE_P(FibonacciGeometry, KindExample, ::testing::ValuesIn(FIB_GEOMETRY), example_name);

TEST(FibonacciGeometry, TimeZonesCountCandlesToTheNextZone) {
    auto built = create_indicator("FibTimeZones", {}, std::nullopt);
    ASSERT_TRUE(built.has_value());
    Indicator& indicator = **built;
    indicator.update(candle(100, 100, 100, 100).record());
    const double bars_to_next[] = {1, 1, 2, 1, 3, 2, 1, 5, 4};
    for (size_t d = 1; d <= 9; ++d) {
        SCOPED_TRACE(d);
        const double p = d == 1 ? 90 : 91;
        ASSERT_TRUE(indicator.update(candle(p, p, p, p).record()).has_value());
        ASSERT_EQ(indicator.outputs().size(), 2u);
        EXPECT_EQ(indicator.outputs()[1].value, bars_to_next[d - 1]);
    }
}

}  // namespace chart_fib_geometry_test
}  // namespace tarvex::indicators::testing
