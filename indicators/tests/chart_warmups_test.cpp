// The chart kinds' own warm-ups, and that none answers before its warm-up: the declared numbers
// are lower bounds (the Fibonacci kinds need their pivots, and a pivot needs a later candle).
#include <gtest/gtest.h>

#include "support/examples.hpp"
#include "tarvex/indicators/factory.hpp"

namespace tarvex::indicators::testing {
namespace chart_warmups_test {

struct Warmup {
    const char* kind;
    std::vector<double> params;
    size_t warmup;
    size_t earliest;  // the input of the first value when pivots come fastest; 0 for none
};

const Warmup WARMUPS[] = {
    {"Abcd", {}, 5, 5},
    {"Bat", {}, 6, 6},
    {"Butterfly", {}, 6, 6},
    {"Crab", {}, 6, 6},
    {"Cypher", {}, 6, 6},
    {"Gartley", {}, 6, 6},
    {"Shark", {}, 6, 6},
    {"ThreeDrives", {}, 8, 8},
    {"HeadAndShoulders", {}, 6, 6},
    {"TripleTopBottom", {}, 6, 6},
    {"DoubleTopBottom", {}, 4, 4},
    {"FlagPennant", {}, 4, 4},
    {"Triangle", {}, 5, 5},
    {"Wedge", {}, 5, 5},
    {"CupAndHandle", {}, 5, 5},
    {"RectangleRange", {}, 5, 5},
    {"FibRetracement", {}, 2, 3},
    {"AutoFib", {}, 2, 3},
    {"FibExtension", {}, 2, 3},
    {"FibProjection", {}, 3, 4},
    {"GoldenPocket", {}, 2, 3},
    {"FibFan", {}, 2, 3},
    {"FibArcs", {}, 2, 3},
    {"FibChannel", {}, 3, 4},
    {"FibTimeZones", {}, 2, 2},
    {"FibConfluence", {}, 3, 4},
    {"ClassicPivots", {}, 1, 1},
    {"FibonacciPivots", {}, 1, 1},
    {"WoodiePivots", {}, 1, 1},
    {"Camarilla", {}, 1, 1},
    {"CentralPivotRange", {}, 1, 1},
    {"MurreyMathLines", {14}, 14, 14},
    {"MurreyMathLines", {1}, 1, 1},
    {"Ichimoku", {9, 26, 52, 26}, 1, 9},
    {"Ichimoku", {2, 3, 4, 1}, 1, 2},
    {"ZigZag", {0.02}, 2, 2},
    {"WilliamsFractals", {}, 5, 0},
    {"PivotReversal", {3, 7}, 11, 11},
    {"PivotReversal", {1, 1}, 3, 3},
    {"AndrewsPitchfork", {14}, 29, 0},
    {"AndrewsPitchfork", {1}, 3, 5},
};

// Candles that swing by 10 % every time: a pivot is confirmed on every candle after the first,
// so each kind answers as early as it can.
std::vector<Input> fastest_swings() {
    std::vector<Input> out;
    for (int i = 0; i < 120; ++i) {
        const double p = i % 2 == 0 ? 100.0 : 90.0;
        out.push_back(candle(p, p, p, p));
    }
    return out;
}

std::vector<Input> gentle_walk() {
    std::vector<Input> out;
    for (int i = 0; i < 200; ++i) {
        const double close = 100.0 + 9.0 * std::sin(i * 0.4) + 0.05 * i;
        out.push_back(candle(close - 0.5, close + 1.0, close - 1.5, close));
    }
    return out;
}

TEST(ChartWarmups, EachKindAnswersItsWarmupAndNothingBeforeIt) {
    for (const Warmup& w : WARMUPS) {
        SCOPED_TRACE(w.kind);
        bool answered = false;
        for (const auto& inputs : {fastest_swings(), gentle_walk()}) {
            auto built = create_indicator(w.kind, w.params, std::nullopt);
            ASSERT_TRUE(built.has_value());
            EXPECT_EQ((*built)->warmup(), w.warmup);
            const Results values = run_inputs(**built, inputs);
            size_t first = 0;
            while (first < values.size() && !values[first]) ++first;
            if (first == values.size()) continue;  // fractals need a strict extreme
            answered = true;
            EXPECT_GE(first + 1, w.warmup) << "answered on input " << first + 1;
        }
        EXPECT_TRUE(answered);
    }
}

// The fastest swings give each kind's earliest first value: on the warm-up itself for the
// patterns, one candle after the pivots needed for the Fibonacci kinds.
TEST(ChartWarmups, EarliestFirstValues) {
    for (const Warmup& w : WARMUPS) {
        SCOPED_TRACE(w.kind);
        auto built = create_indicator(w.kind, w.params, std::nullopt);
        ASSERT_TRUE(built.has_value());
        const Results values = run_inputs(**built, fastest_swings());
        size_t first = 0;
        while (first < values.size() && !values[first]) ++first;
        EXPECT_EQ(first == values.size() ? 0 : first + 1, w.earliest);
    }
}

}  // namespace chart_warmups_test
}  // namespace tarvex::indicators::testing
