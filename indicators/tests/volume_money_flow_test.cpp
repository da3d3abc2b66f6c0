// Worked examples of the money-flow oscillators, built through the factory.
#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace volume_money_flow_test {

// Supplies the KindExample suite with worked rows for the money-flow kinds, plus one separate test
// for DemandIndex. The helper builds flat candles of constant volume, so the typical price equals
// the close and only its direction matters. Other rows use full candles, several of them to empty
// a window of volume or flow after it held some, where a running sum alone would mislead. The
// separate test compares two results of the same run, which a table of fixed values does not
// express.
std::vector<Input> closes_with_volume(std::initializer_list<double> closes, double volume) {
    std::vector<Input> out;
    for (const double c : closes) out.push_back(candle(c, c, c, c, volume));
    return out;
}

// AdOscillator gains 1 per rise, reaching 13 on candle 14; less the mean 7 of 1 to 13, that leaves
// 6. The ChaikinMoneyFlow expectations repeat the add-then-subtract order of a running sum,
// because regrouping the terms could change the last bits. Mfi compares typical prices, so period
// 2 needs three candles. TwiggsMoneyFlow takes its low from the previous close 10: (2 * 13 - 14 -
// 10) / 4 = 0.5, where the candle's own low of 12 would give 0.
const Example MONEY_FLOW[] = {
    {.name = "AdOscillatorFirstOnCandleFourteen", .kind = "AdOscillator",
     .inputs = closes_with_volume({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 1),
     .values = {none, none, none, none, none, none, none, none, none, none, none, none, none, 6.0}, .warmup = 14},
    {.name = "ChaikinMoneyFlowZeroVolumeWindowReadsZero", .kind = "ChaikinMoneyFlow", .params = {2},
     .inputs = candles({{10, 12, 9, 11, 0}, {10, 12, 9, 11, 0}}), .values = {none, 0.0}, .warmup = 2},
    // The running volume keeps 1.7e-16 of the two volumes that left; the window holds none.
    {.name = "ChaikinMoneyFlowZeroVolumeAfterVolume", .kind = "ChaikinMoneyFlow", .params = {2},
     .inputs = candles({{10, 12, 9, 11, 1.1}, {10, 12, 9, 11, 0.2}, {10, 12, 9, 11, 0}, {10, 12, 9, 11, 0}}),
     .values = {none, (1.1 * (1.0 / 3.0) + 0.2 * (1.0 / 3.0)) / (1.1 + 0.2),
                ((1.1 * (1.0 / 3.0) + 0.2 * (1.0 / 3.0)) - 1.1 * (1.0 / 3.0)) / ((1.1 + 0.2) - 1.1), 0.0}},
    {.name = "ChaikinOscillatorFastNotBelowSlow", .kind = "ChaikinOscillator", .params = {5, 5},
     .refusal = "ChaikinOscillator: invalid period: Chaikin Oscillator needs fast < slow"},
    {.name = "ChaikinOscillatorZeroFast", .kind = "ChaikinOscillator", .params = {0, 5},
     .refusal = "ChaikinOscillator: period must be greater than zero"},
    {.name = "MfiEveryTypicalPriceRose", .kind = "Mfi", .params = {2}, .inputs = closes_with_volume({1, 2, 3}, 1),
     .values = {none, none, 100.0}, .warmup = 3},
    {.name = "MfiEveryTypicalPriceFell", .kind = "Mfi", .params = {2}, .inputs = closes_with_volume({3, 2, 1}, 1),
     .values = {none, none, 0.0}},
    {.name = "MfiNoTypicalPriceMoved", .kind = "Mfi", .params = {2}, .inputs = closes_with_volume({5, 5, 5}, 1),
     .values = {none, none, 50.0}},
    // The positive sum keeps residue of the flows that left; the window holds none of them.
    {.name = "MfiFlatWindowAfterMoves", .kind = "Mfi", .params = {3},
     .inputs = candles({{9.5, 9.5 + 0.3, 9.5 - 0.2, 9.5, 1.6}, {9.8, 9.8 + 0.3, 9.8 - 0.2, 9.8, 1.5},
                        {10.6, 10.6 + 0.3, 10.6 - 0.2, 10.6, 0.1}, {10.6, 10.6 + 0.3, 10.6 - 0.2, 10.6, 0.1},
                        {10.6, 10.6 + 0.3, 10.6 - 0.2, 10.6, 0.1}, {10.6, 10.6 + 0.3, 10.6 - 0.2, 10.6, 0.1}}),
     .values = {none, none, none, 100.0, 100.0, 50.0}},
    {.name = "MfiZeroPeriod", .kind = "Mfi", .params = {0}, .refusal = "Mfi: period must be greater than zero"},
    // A gap up: the true low is the previous close.
    {.name = "TwiggsMoneyFlowTrueRangeReachesThePreviousClose", .kind = "TwiggsMoneyFlow", .params = {1},
     .inputs = candles({{10, 10, 10, 10, 1}, {12, 14, 12, 13, 2}}), .values = {none, 0.5}, .warmup = 2},
    {.name = "KvoUnchangedHlcKeepsTheTrendAtZero", .kind = "Kvo", .params = {1, 2},
     .inputs = candles({{10, 12, 8, 10, 5}, {10, 12, 8, 10, 5}, {10, 12, 8, 10, 5}}), .values = {none, none, 0.0},
     .warmup = 3},
    {.name = "KvoFastNotBelowSlow", .kind = "Kvo", .params = {7, 3}, .refusal = "Kvo: invalid period: KVO needs fast < slow"},
    {.name = "DemandIndexRepeatsTheLastWhileThereIsNoVolume", .kind = "DemandIndex", .params = {2},
     .inputs = candles({{10, 12, 8, 10, 0}, {10, 13, 9, 11, 0}, {11, 14, 10, 12, 0}}), .values = {none, none, 0.0},
     .warmup = 3},
    {.name = "DemandIndexZeroPeriod", .kind = "DemandIndex", .params = {0},
     .refusal = "DemandIndex: period must be greater than zero"},
};

// This covers the table only; the TEST below is registered on its own and takes no rows.
INSTANTIATE_TEST_SUITE_P(MoneyFlow, KindExample, ::testing::ValuesIn(MONEY_FLOW), example_name);

// Once the volumes have left the window, its running volume keeps -5.6e-17 of them; the window
// holds none, so the kind repeats its last value.
TEST(MoneyFlow, DemandIndexRepeatsItsLastValueOnceTheVolumeHasLeft) {
    // The row carries just the kind and parameters, since the expectations below compare results
    // with each other. With period 2, the fourth candle's window still holds the volume 0.3, and
    // the fifth holds two zero volumes.
    const Example row{.kind = "DemandIndex", .params = {2}};
    const Results got = run_inputs(*build_example(row), candles({{10, 12, 8, 10, 1.1}, {10, 13, 9, 11, 0.2},
                                                                 {11, 14, 10, 12, 0.3}, {12, 15, 11, 14, 0},
                                                                 {13, 16, 12, 15, 0}}));
    // An ASSERT is needed here because the next line dereferences the result; an EXPECT would
    // carry on and read an empty optional.
    ASSERT_TRUE(got[3].has_value());
    // If the last value were 0, a repeat could not be told apart from a fallback to 0.
    EXPECT_NE(*got[3], 0.0);
    // This compares the optionals themselves, so a missing fifth result fails too, and exactly,
    // because a repeated value has no rounding of its own.
    EXPECT_EQ(got[4], got[3]);
}

}  // namespace volume_money_flow_test
}  // namespace tarvex::indicators::testing
