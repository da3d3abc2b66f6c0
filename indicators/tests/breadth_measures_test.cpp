// Worked examples of the market-breadth kinds, built through the factory, one row per kind and
// case. The terminal never delivers an empty cross-section; the kinds still define a value for it.
#include <cmath>

#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace breadth_measures_test {

CrossSectionRow row(double change, double volume = 1.0, bool new_high = false, bool new_low = false,
                    bool above_ma = false, bool pnf_buy = false) {
    return CrossSectionRow{change, volume, new_high, new_low, above_ma, pnf_buy};
}

// Changes +1, -2 and 0: one advance, one decline.
const Input MIXED = breadth({row(1, 4), row(-2, 3), row(0, 9)});
// Three advancing markets with volumes 2, 3 and 0.5.
const Input ALL_UP = breadth({row(0.5, 2), row(1, 3), row(2, 0.5)});
const Input EMPTY = breadth({});
// Four markets: two new highs, one new low, one above its mean, two on a buy signal.
const Input FLAGS = breadth({row(1, 1, true, false, true, true), row(-1, 1, true, false, false, true),
                             row(2, 1, false, true, false, false), row(0, 1)});

// The McClellan net advance ratio of a cross-section with A advances and D declines.
double net_advances(double a, double d) { return (a - d) / std::fmax(a + d, 1.0) * 1000.0; }

const double Q_MIXED = net_advances(1, 1);
const double Q_ALL_UP = net_advances(3, 0);
const double Q_FLAGS = net_advances(2, 1);
// The McClellan averages after MIXED, ALL_UP and FLAGS.
const double FAST_2 = Q_MIXED + 0.1 * (Q_ALL_UP - Q_MIXED);
const double SLOW_2 = Q_MIXED + 0.05 * (Q_ALL_UP - Q_MIXED);
const double FAST_3 = FAST_2 + 0.1 * (Q_FLAGS - FAST_2);
const double SLOW_3 = SLOW_2 + 0.05 * (Q_FLAGS - SLOW_2);

const Example BREADTH_MEASURES[] = {
    {.name = "TickIndex", .kind = "TickIndex", .inputs = {MIXED, ALL_UP, EMPTY, breadth({row(-1), row(-1)})},
     .values = {0.0, 3.0, 0.0, -2.0}, .warmup = 1},
    {.name = "TickIndexNeedsACrossSection", .kind = "TickIndex", .inputs = {price(1), candle(1, 2, 0, 1, 5)},
     .values = {none, none}},
    {.name = "AbsoluteBreadthIndex", .kind = "AbsoluteBreadthIndex",
     .inputs = {MIXED, breadth({row(-1), row(-1)}), EMPTY}, .values = {0.0, 2.0, 0.0}},
    {.name = "AdvanceDeclineRatio", .kind = "AdvanceDeclineRatio",
     .inputs = {MIXED, ALL_UP, FLAGS, EMPTY}, .values = {1.0, 3.0, 2.0, 0.0}},
    {.name = "NewHighsNewLows", .kind = "NewHighsNewLows", .inputs = {FLAGS, EMPTY, breadth({row(0, 1, false, true)})},
     .values = {1.0, 0.0, -1.0}},
    {.name = "PercentAboveMa", .kind = "PercentAboveMa", .inputs = {FLAGS, EMPTY}, .values = {25.0, none}},
    {.name = "BullishPercentIndex", .kind = "BullishPercentIndex", .inputs = {FLAGS, EMPTY}, .values = {50.0, none}},
    // Declining volume below 1 counts as 1, so small volumes are not a ratio of the sums.
    {.name = "UpDownVolumeRatio", .kind = "UpDownVolumeRatio",
     .inputs = {breadth({row(1, 6), row(-1, 3)}), breadth({row(1, 6), row(-1, 0.5)}), ALL_UP, EMPTY},
     .values = {2.0, 6.0, 5.5, -0.0}},
    {.name = "Trin", .kind = "Trin", .inputs = {ALL_UP, MIXED, breadth({row(1, 0.5), row(-1, 0.25)}), EMPTY},
     .values = {3.0 / (5.5 / 1.0), 1.0 / (4.0 / 3.0), 1.0 / (1.0 / 1.0), 0.0}},
    {.name = "AdvanceDeclineLine", .kind = "AdvanceDecline", .inputs = {ALL_UP, EMPTY, breadth({row(-1), row(-1)})},
     .values = {3.0, 3.0, 1.0}, .warmup = 1},
    {.name = "AdVolumeLine", .kind = "AdVolumeLine", .inputs = {MIXED, EMPTY, ALL_UP},
     .values = {1.0, 1.0, 1.0 + ((-0.0 + 2.0 + 3.0 + 0.5) - -0.0)}},
    {.name = "CumulativeVolumeIndex", .kind = "CumulativeVolumeIndex", .inputs = {MIXED, EMPTY, ALL_UP},
     .values = {1.0, 1.0, 1.0 + ((-0.0 + 2.0 + 3.0 + 0.5) - -0.0)}},
    // Ratios 0.5, 1, 2/3, then 0 for the empty cross-section; the mean seeds the fused average.
    {.name = "BreadthThrustPeriodThree", .kind = "BreadthThrust", .params = {3}, .inputs = {MIXED, ALL_UP, FLAGS, EMPTY},
     .values = {none, none, (-0.0 + 0.5 + 1.0 + 2.0 / 3.0) / 3.0,
                std::fma(0.5, 0.0, (1.0 - 0.5) * ((-0.0 + 0.5 + 1.0 + 2.0 / 3.0) / 3.0))},
     .warmup = 3},
    {.name = "BreadthThrustRatioOfThreeMarkets", .kind = "BreadthThrust", .params = {1}, .inputs = {MIXED},
     .values = {0.5}},
    {.name = "BreadthThrustZeroPeriod", .kind = "BreadthThrust", .params = {0},
     .refusal = "BreadthThrust: period must be greater than zero"},
    // No new extreme anywhere reads 0, not NaN; FLAGS reads 2 of 3 extremes high.
    {.name = "HighLowIndex", .kind = "HighLowIndex", .params = {2}, .inputs = {MIXED, FLAGS, EMPTY},
     .values = {none, (200.0 / 3.0) / 2.0, (200.0 / 3.0) / 2.0}, .warmup = 2},
    {.name = "HighLowIndexZeroPeriod", .kind = "HighLowIndex", .params = {0},
     .refusal = "HighLowIndex: period must be greater than zero"},
    {.name = "McClellanOscillator", .kind = "McClellanOscillator", .inputs = {ALL_UP, MIXED},
     .values = {0.0, (Q_ALL_UP + 0.1 * (Q_MIXED - Q_ALL_UP)) - (Q_ALL_UP + 0.05 * (Q_MIXED - Q_ALL_UP))},
     .warmup = 1},
    {.name = "McClellanOscillatorThreeInputs", .kind = "McClellanOscillator", .inputs = {MIXED, ALL_UP, FLAGS},
     .values = {0.0, FAST_2 - SLOW_2, FAST_3 - SLOW_3}},
    {.name = "McClellanSummationIndex", .kind = "McClellanSummationIndex", .inputs = {MIXED, ALL_UP, FLAGS},
     .values = {0.0, 0.0 + (FAST_2 - SLOW_2), 0.0 + (FAST_2 - SLOW_2) + (FAST_3 - SLOW_3)}},
};

INSTANTIATE_TEST_SUITE_P(BreadthMeasures, KindExample, ::testing::ValuesIn(BREADTH_MEASURES), example_name);

}  // namespace breadth_measures_test
}  // namespace tarvex::indicators::testing
