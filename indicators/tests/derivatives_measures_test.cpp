// Worked examples of the derivatives kinds, built through the factory, one row per kind and case.
#include <cmath>

#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace derivatives_measures_test {

// A validated snapshot: mark 101, index 100, futures 102, unless a row says otherwise.
DerivativesTick snapshot(DerivativesTick d) {
    // Zero stands for not set, so a row cannot ask for a price of zero. Other fields stay as
    // given. The three defaults differ so that mixed-up prices show: mark against index gives
    // 0.01, futures against index 0.02, and futures against mark 1/101.
    if (d.mark_price == 0.0) d.mark_price = 101.0;
    if (d.index_price == 0.0) d.index_price = 100.0;
    if (d.futures_price == 0.0) d.futures_price = 102.0;
    return d;
}

Input with(DerivativesTick d) { return derivatives(snapshot(d)); }

// One snapshot per funding rate, in list order, with the prices at their defaults, so a change in
// the answer comes from the rate or from what the kind remembers of earlier ones.
std::vector<Input> rates(std::initializer_list<double> funding_rates) {
    std::vector<Input> out;
    for (const double r : funding_rates) out.push_back(with({.funding_rate = r}));
    return out;
}

// The same for open interest. A zero in the list survives, because only prices are replaced when
// zero: interest({0, 50}) really starts from zero, where a percentage change has no base to divide
// by and the row expects 0.0.
std::vector<Input> interest(std::initializer_list<double> values) {
    std::vector<Input> out;
    for (const double oi : values) out.push_back(with({.open_interest = oi}));
    return out;
}

// A row with inputs gives one expected value per input; a row with a refusal gives the error text
// and no inputs. The FundingRateMean sums are spelled out step by step because floating-point
// addition is not associative, and a tidier form can differ in the last bits. They start from
// -0.0, which leaves whatever is added to it unchanged, even a negative zero. For OIWeighted, 100
// * 10 + 104 * 30 = 4120 over a total interest of 40 gives 103.
const Example DERIVATIVES_MEASURES[] = {
    {.name = "FundingRate", .kind = "FundingRate", .inputs = {with({.funding_rate = -0.0003}), price(5)},
     .values = {-0.0003, none}, .warmup = 1},
    {.name = "FundingBasis", .kind = "FundingBasis", .inputs = {with({})}, .values = {(101.0 - 100.0) / 100.0}},
    {.name = "PerpetualPremiumIndex", .kind = "PerpetualPremiumIndex", .inputs = {with({})},
     .values = {(101.0 - 100.0) / 100.0}},
    {.name = "TermStructureBasis", .kind = "TermStructureBasis", .inputs = {with({})},
     .values = {(102.0 - 100.0) / 100.0}},
    {.name = "CalendarSpread", .kind = "CalendarSpread", .inputs = {with({})}, .values = {(102.0 - 101.0) / 101.0}},
    {.name = "FundingImpliedApr", .kind = "FundingImpliedApr", .params = {1095},
     .inputs = {with({.funding_rate = 0.0001})}, .values = {0.0001 * 1095.0}},
    {.name = "FundingImpliedAprZero", .kind = "FundingImpliedApr", .params = {0},
     .refusal = "FundingImpliedApr: invalid parameter: intervals_per_year must be finite and positive"},
    {.name = "FundingImpliedAprNegative", .kind = "FundingImpliedApr", .params = {-1},
     .refusal = "FundingImpliedApr: invalid parameter: intervals_per_year must be finite and positive"},
    {.name = "FundingImpliedAprInfinite", .kind = "FundingImpliedApr", .params = {Inf},
     .refusal = "FundingImpliedApr: invalid parameter: intervals_per_year must be finite and positive"},
    {.name = "FundingImpliedAprNaN", .kind = "FundingImpliedApr", .params = {NaN},
     .refusal = "FundingImpliedApr: invalid parameter: intervals_per_year must be finite and positive"},
    {.name = "LongShortRatio", .kind = "LongShortRatio",
     .inputs = {with({.long_size = 600, .short_size = 400}), with({.long_size = 600})}, .values = {1.5, 0.0}},
    {.name = "TakerBuySellRatioZeroSellsIsZero", .kind = "TakerBuySellRatio",
     .inputs = {with({.buy_volume = 30, .sell_volume = 20}), with({.buy_volume = 30})}, .values = {1.5, 0.0}},
    {.name = "OiToVolumeRatio", .kind = "OiToVolumeRatio",
     .inputs = {with({.open_interest = 1000, .buy_volume = 30, .sell_volume = 20}), with({.open_interest = 1000})},
     .values = {20.0, 0.0}},
    // The new rate and a due re-sum come before the oldest rate leaves: the re-sums on the fourth
    // and sixth rates count the rate about to leave (the sixth reads 0.4000000000000001, where
    // dropping first would read 0.4).
    {.name = "FundingRateMeanResumsBeforeDropping", .kind = "FundingRateMean", .params = {2},
     .inputs = rates({0.1, 0.7, 0.3, 0.9, 0.2, 0.6}),
     .values = {none, (-0.0 + 0.1 + 0.7) / 2.0, ((-0.0 + 0.1 + 0.7) + 0.3 - 0.1) / 2.0,
                ((-0.0 + 0.7 + 0.3 + 0.9) - 0.7) / 2.0, ((-0.0 + 0.7 + 0.3 + 0.9) - 0.7 + 0.2 - 0.3) / 2.0,
                ((-0.0 + 0.9 + 0.2 + 0.6) - 0.9) / 2.0},
     .warmup = 2},
    {.name = "FundingRateMeanZeroWindow", .kind = "FundingRateMean", .params = {0},
     .refusal = "FundingRateMean: period must be greater than zero"},
    // Mean 2, population variance 2/3.
    {.name = "FundingRateZScore", .kind = "FundingRateZScore", .params = {3}, .inputs = rates({1, 2, 3}),
     .values = {none, none, 1.0 / std::sqrt(2.0 / 3.0)}, .warmup = 3},
    {.name = "FundingRateZScoreZeroRates", .kind = "FundingRateZScore", .params = {3}, .inputs = rates({0, 0, 0, 0}),
     .values = {none, none, 0.0, 0.0}},
    // Between two re-centrings the sums hold 2.8e-17 of residue; the flat window reads 0.0.
    {.name = "FundingRateZScoreFlatWindowAfterVariation", .kind = "FundingRateZScore", .params = {3},
     .inputs = rates({0.1, 0.7, 0.3, 0.9, 0.2, 0.2, 0.2}), .values = {none, none, -0.26726124191242434,
                                                                        1.0690449676496974, -0.8626621856275072,
                                                                        -0.7071067811865475, 0.0}},
    {.name = "FundingRateZScoreZeroWindow", .kind = "FundingRateZScore", .params = {0},
     .refusal = "FundingRateZScore: period must be greater than zero"},
    {.name = "OIWeighted", .kind = "OIWeighted",
     .inputs = {with({.mark_price = 100, .open_interest = 10}), with({.mark_price = 104, .open_interest = 30})},
     .values = {100.0, (1000.0 + 3120.0) / 40.0}},
    {.name = "OIWeightedNoInterestIsTheMark", .kind = "OIWeighted",
     .inputs = {with({.mark_price = 100}), with({.mark_price = 104})}, .values = {100.0, 104.0}},
    {.name = "OpenInterestDelta", .kind = "OpenInterestDelta", .inputs = interest({100, 110, 105}),
     .values = {none, 10.0, -5.0}, .warmup = 2},
    {.name = "OpenInterestMomentumPeriodOne", .kind = "OpenInterestMomentum", .params = {1},
     .inputs = interest({100, 110, 99}), .values = {none, 10.0, (99.0 - 110.0) * 100.0 / 110.0}, .warmup = 2},
    {.name = "OpenInterestMomentumFromZero", .kind = "OpenInterestMomentum", .params = {1},
     .inputs = interest({0, 50}), .values = {none, 0.0}},
    {.name = "OpenInterestMomentumZeroPeriod", .kind = "OpenInterestMomentum", .params = {0},
     .refusal = "OpenInterestMomentum: period must be greater than zero"},
    // Open interest unchanged while the mark rises 1 % over the window.
    {.name = "OIPriceDivergence", .kind = "OIPriceDivergence", .params = {2},
     .inputs = {with({.mark_price = 100, .open_interest = 50}), with({.mark_price = 100.5, .open_interest = 70}),
                with({.mark_price = 101, .open_interest = 50})},
     .values = {none, none, 0.0 - (101.0 - 100.0) / 100.0}, .warmup = 3},
    {.name = "OIPriceDivergenceFromZeroInterest", .kind = "OIPriceDivergence", .params = {1},
     .inputs = {with({.mark_price = 100}), with({.mark_price = 102, .open_interest = 5})},
     .values = {none, 0.0 - (102.0 - 100.0) / 100.0}},
    {.name = "OIPriceDivergenceZeroWindow", .kind = "OIPriceDivergence", .params = {0},
     .refusal = "OIPriceDivergence: period must be greater than zero"},
    {.name = "LiquidationFeatures", .kind = "LiquidationFeatures",
     .inputs = {with({.long_liquidation = 30, .short_liquidation = 10})}, .values = {30.0},
     .fields = std::vector<IndicatorOutput>{{"long", 30}, {"short", 10}, {"net", 20}, {"total", 40}, {"imbalance", 0.5}},
     .warmup = 1},
    {.name = "LiquidationFeaturesNoLiquidations", .kind = "LiquidationFeatures", .inputs = {with({})},
     .values = {0.0},
     .fields = std::vector<IndicatorOutput>{{"long", 0}, {"short", 0}, {"net", 0}, {"total", 0}, {"imbalance", 0}}},
};

// GoogleTest requires the names that example_name returns to be unique within this suite and made
// of letters, digits and underscores, which matters when adding a row.
INSTANTIATE_TEST_SUITE_P(DerivativesMeasures, KindExample, ::testing::ValuesIn(DERIVATIVES_MEASURES), example_name);

// Every derivatives kind answers nothing for an input without the snapshot, and such an input
// changes nothing: feeding one between every pair gives the same answers.
TEST(DerivativesMeasures, InputsWithoutTheSnapshotChangeNothing) {
    // Rates, open interest and mark prices vary, so a window that took in a stray entry or lost
    // one would answer differently. Four snapshots outlast the longest warm-up below:
    // OpenInterestMomentum over 2 first answers on the third.
    const std::vector<Input> clean = {with({.funding_rate = 0.001, .open_interest = 10, .long_liquidation = 1}),
                                      with({.funding_rate = -0.002, .mark_price = 103, .open_interest = 14}),
                                      with({.funding_rate = 0.004, .open_interest = 9, .short_liquidation = 2}),
                                      with({.funding_rate = 0.001, .mark_price = 99, .open_interest = 20})};
    // Each trade goes in ahead of its snapshot, so the first one reaches a kind that has seen
    // nothing yet. The eight entries alternate: the trade for snapshot i sits at 2 * i and the
    // snapshot itself at 2 * i + 1.
    std::vector<Input> noisy;
    for (const Input& input : clean) {
        noisy.push_back(trade(100, 1));
        noisy.push_back(input);
    }
    // These rows carry only a kind and its parameters, because the expected answers come from the
    // run over the clean inputs. Windows of 1 or 2 fill and start dropping old entries within four
    // snapshots, so both states are covered.
    const Example kinds[] = {{.kind = "FundingRateMean", .params = {2}},   {.kind = "FundingRateZScore", .params = {2}},
                             {.kind = "OIWeighted"},                         {.kind = "OpenInterestDelta"},
                             {.kind = "OpenInterestMomentum", .params = {2}}, {.kind = "OIPriceDivergence", .params = {1}},
                             {.kind = "LiquidationFeatures"}};
    for (const Example& row : kinds) {
        // Each run gets a fresh indicator, because the kinds carry history between updates and a
        // shared one would begin the second run with the first run's state.
        const Results expected = run_inputs(*build_example(row), clean);
        const Results got = run_inputs(*build_example(row), noisy);
        for (size_t i = 0; i < clean.size(); ++i) {
            EXPECT_FALSE(got[2 * i].has_value()) << row.kind;
            // Warm-up must match too: for OpenInterestDelta the first snapshot answers nothing in
            // both runs, and the second gives 14 - 10 = 4, at got[3] and expected[1].
            EXPECT_TRUE(same_value(got[2 * i + 1], expected[i])) << row.kind << " at " << i;
        }
    }
}

// Checks the named fields as well as the answer of update(): outputs() must describe the latest
// input, not the last snapshot seen.
TEST(DerivativesMeasures, LiquidationFeaturesWithoutTheSnapshotShowNoFields) {
    const IndicatorBox kind = build_example({.kind = "LiquidationFeatures"});
    ASSERT_TRUE(kind->update(with({.long_liquidation = 3}).record()).has_value());
    EXPECT_EQ(kind->outputs().size(), 5u);
    // The trade has no snapshot, so the five fields from the update before it must go along with
    // the answer; kept fields would pass off old liquidations as current.
    EXPECT_FALSE(kind->update(trade(100, 1).record()).has_value());
    EXPECT_TRUE(kind->outputs().empty());
}

}  // namespace derivatives_measures_test
}  // namespace tarvex::indicators::testing
