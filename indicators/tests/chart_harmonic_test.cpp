// Worked examples of the harmonic patterns. The candles are flat (high = low): each one at a
// swing price, so that every candle after the first confirms the pivot at the candle before it
// and the pivots are exactly the prices listed. The first pivot is always a swing high, so a
// pattern that starts at a low is led by one high.
#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace chart_harmonic_test {

const Example HARMONIC[] = {
    // X 100, A 200, B 156, C 190, then D 113 confirmed on a later candle: |AB/XA| 0.44,
    // |BC/AB| 0.773, |CD/BC| 2.265, |AD/XA| 0.87. The fifth pivot already fills the list, and
    // its candle answers 0 (the pivots from 110 fail); the pattern shows for one candle.
    {.name = "BatBullish",
     .kind = "Bat",
     .inputs = flat_candles({110, 100, 200, 156, 190, 113, 130, 129}),
     .values = {none, none, none, none, none, 0.0, 1.0, 0.0},
     .fields = std::vector<IndicatorOutput>{},
     .warmup = 6},
    {.name = "BatBearishMirrored",
     .kind = "Bat",
     .inputs = flat_candles({210, 180, 200, 100, 144, 110, 187, 170, 172}),
     .values = {none, none, none, none, none, 0.0, 0.0, -1.0, 0.0}},
    // An input without a candle answers nothing and does not reach the tracker.
    {.name = "BatIgnoresInputsWithoutCandle",
     .kind = "Bat",
     .inputs = {candle(110, 110, 110, 110), candle(100, 100, 100, 100), price(500), candle(200, 200, 200, 200),
                candle(156, 156, 156, 156), price(1), candle(190, 190, 190, 190), candle(113, 113, 113, 113), price(2),
                candle(130, 130, 130, 130)},
     .values = {none, none, none, none, none, none, none, 0.0, none, 1.0}},
    {.name = "Butterfly",
     .kind = "Butterfly",
     .inputs = flat_candles({1200, 1000, 2000, 1214, 1607, 600, 700}),
     .values = {none, none, none, none, none, 0.0, 1.0},
     .warmup = 6},
    {.name = "Crab",
     .kind = "Crab",
     .inputs = flat_candles({1200, 1000, 2000, 1500, 1925, 400, 500}),
     .values = {none, none, none, none, none, 0.0, 1.0},
     .warmup = 6},
    {.name = "Gartley",
     .kind = "Gartley",
     .inputs = flat_candles({1200, 1000, 2000, 1382, 1753, 1214, 1300}),
     .values = {none, none, none, none, none, 0.0, 1.0},
     .warmup = 6},
    // The Gartley's D is past the Bat's window (|AD/XA| 0.786 < 0.84).
    {.name = "BatRefusesGartley",
     .kind = "Bat",
     .inputs = flat_candles({1200, 1000, 2000, 1382, 1753, 1214, 1300}),
     .values = {none, none, none, none, none, 0.0, 0.0}},
    {.name = "Shark",
     .kind = "Shark",
     .inputs = flat_candles({1200, 1000, 2000, 700, 3300, 1000, 1100}),
     .values = {none, none, none, none, none, 0.0, 1.0},
     .warmup = 6},
    {.name = "Cypher",
     .kind = "Cypher",
     .inputs = flat_candles({1200, 1000, 2000, 1500, 2350, 1290, 1400}),
     .values = {none, none, none, none, none, 0.0, 1.0},
     .warmup = 6},
    // Corrections of 100 and drives of 140, three times.
    {.name = "ThreeDrives",
     .kind = "ThreeDrives",
     .inputs = flat_candles({1200, 1000, 1100, 960, 1060, 920, 1020, 880, 950}),
     .values = {none, none, none, none, none, none, none, 0.0, 1.0},
     .warmup = 8},
    // A 10000, B 11000, C 10114: BC / AB = 886 / 1000, exactly the window's edge 0.886; CD 1100
    // is within 10 % of AB. The pattern ends on a swing high: bearish.
    {.name = "AbcdOnWindowEdge",
     .kind = "Abcd",
     .inputs = flat_candles({12000, 10000, 11000, 10114, 11214, 10500}),
     .values = {none, none, none, none, 0.0, -1.0},
     .warmup = 5},
    {.name = "AbcdJustPastWindowEdge",
     .kind = "Abcd",
     .inputs = flat_candles({12000, 10000, 11000, 10113, 11214, 10500}),
     .values = {none, none, none, none, 0.0, 0.0}},
    // AB 1000 and CD 1120: |AB - CD| = 120 > 112 (legs of 10 and 11.2, scaled by 100).
    {.name = "AbcdOuterLegsDiffer",
     .kind = "Abcd",
     .inputs = flat_candles({12000, 10000, 11000, 10114, 11234, 10500}),
     .values = {none, none, none, none, 0.0, 0.0}},
    // Candles at 0 confirm a pivot on every candle, all priced 0: every ratio is 0 / 0.
    {.name = "BatZeroLegs",
     .kind = "Bat",
     .inputs = flat_candles({0, 0, 0, 0, 0, 0, 0, 0}),
     .values = {none, none, none, none, none, 0.0, 0.0, 0.0}},
    {.name = "AbcdZeroLegs",
     .kind = "Abcd",
     .inputs = flat_candles({0, 0, 0, 0, 0, 0}),
     .values = {none, none, none, none, 0.0, 0.0}},
    {.name = "CypherZeroLegs",
     .kind = "Cypher",
     .inputs = flat_candles({0, 0, 0, 0, 0, 0, 0}),
     .values = {none, none, none, none, none, 0.0, 0.0}},
    {.name = "ThreeDrivesZeroLegs",
     .kind = "ThreeDrives",
     .inputs = flat_candles({0, 0, 0, 0, 0, 0, 0, 0, 0}),
     .values = {none, none, none, none, none, none, none, 0.0, 0.0}},
    {.name = "GartleyParametersIgnored", .kind = "Gartley", .params = {3, 1}, .warmup = 6},
};

INSTANTIATE_TEST_SUITE_P(HarmonicPatterns, KindExample, ::testing::ValuesIn(HARMONIC), example_name);

}  // namespace chart_harmonic_test
}  // namespace tarvex::indicators::testing
