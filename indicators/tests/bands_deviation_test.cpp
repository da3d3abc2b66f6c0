// Worked examples of the standard-deviation bands, built through the factory.
#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace bands_deviation_test {

// Expected components of the bands that also report their deviation, used for BollingerBands and
// VwapStdDevBands. The deviation is given before the multiplier is applied, so upper minus middle
// is the multiplier times stddev. For prices 2, 3, 4 the mean is 3 and the population variance 2 /
// 3, which gives a stddev of about 0.8165 and, with a multiplier of 2, bands at about 4.633 and
// 1.367. The volume-weighted case has typical prices 10 and 12 with volumes 1 and 3: the mean is
// 46 / 4 = 11.5, the variance 0.75 and the upper band about 13.232.
std::vector<IndicatorOutput> bollinger(double upper, double middle, double lower, double stddev) {
    return {{"upper", upper}, {"middle", middle}, {"lower", lower}, {"stddev", stddev}};
}

// Prices that stop moving: the window of the fifth holds 1.1 three times, after values that
// leave rounding residue in the running sums.
std::vector<Input> settling() { return prices({0.1, 0.05, 1.1, 1.1, 1.1}); }

// The settling rows demand exact answers once the window holds equal prices: residue in the
// running sums would give a tiny width instead of 0.0 and move PercentB off 0.5. PercentB of 1, 2,
// 3 is (3 - 0.367) / (3.633 - 0.367), about 0.806. Rows with several bad parameters fix which
// check comes first: BollingerBands reports the period before the multiplier, while
// DoubleBollinger reports a bad multiplier, or multipliers out of order, before the period. In
// VwapStdDevBandsReadsCandlesOnly a bare price yields no value and leaves the next one unchanged.
const Example DEVIATION_BANDS[] = {
    {.name = "BollingerBandsPopulationDeviation", .kind = "BollingerBands", .params = {3, 2},
     .inputs = prices({1, 2, 3, 4}), .values = {none, none, 3.632993161855452, 4.6329931618554525},
     .fields = bollinger(4.6329931618554525, 3, 1.367006838144548, 0.816496580927726), .warmup = 3},
    {.name = "BollingerBandsEqualPricesReadExactly", .kind = "BollingerBands", .params = {3, 2},
     .inputs = settling(), .values = {none, none, 1.3839078752364606, 1.7399494936611666, 1.1},
     .fields = bollinger(1.1, 1.1, 1.1, 0.0)},
    // A value that is not finite is skipped as if it had not come.
    {.name = "BollingerBandsSkipsNonFinitePrices", .kind = "BollingerBands", .params = {3, 2},
     .inputs = prices({1, NaN, 2, Inf, 3}), .values = {none, none, none, none, 3.632993161855452},
     .fields = bollinger(3.632993161855452, 2, 0.36700683814454793, 0.816496580927726)},
    {.name = "BollingerAliasBuildsBollingerBands", .kind = "Bollinger", .params = {3, 2},
     .inputs = prices({1, 2, 3}), .values = {none, none, 3.632993161855452},
     .fields = bollinger(3.632993161855452, 2, 0.36700683814454793, 0.816496580927726), .warmup = 3},
    {.name = "BollingerAliasRefusedUnderItsCanonicalName", .kind = "Bollinger", .params = {20, 0},
     .refusal = "BollingerBands: multiplier must be greater than zero"},
    {.name = "BollingerBandsPeriodBeforeMultiplier", .kind = "BollingerBands", .params = {0, 0},
     .refusal = "BollingerBands: period must be greater than zero"},
    {.name = "BollingerBandsNaNMultiplier", .kind = "BollingerBands", .params = {20, NaN},
     .refusal = "BollingerBands: multiplier must be greater than zero"},
    {.name = "BollingerBandsNegativeZeroMultiplier", .kind = "BollingerBands", .params = {20, -0.0},
     .refusal = "BollingerBands: multiplier must be greater than zero"},

    {.name = "PercentBOfTheNewestPrice", .kind = "PercentB", .params = {3, 2}, .inputs = prices({1, 2, 3}),
     .values = {none, none, 0.8061862178478972}, .fields = std::vector<IndicatorOutput>{}, .warmup = 3},
    {.name = "PercentBZeroWidthIsTheMiddle", .kind = "PercentB", .params = {3, 2}, .inputs = prices({5, 5, 5}),
     .values = {none, none, 0.5}},
    {.name = "PercentBEqualPricesReadTheMiddle", .kind = "PercentB", .params = {3, 2}, .inputs = settling(),
     .values = {none, none, 0.8532383273577335, 0.6767766952966369, 0.5}},
    {.name = "PercentBZeroPeriod", .kind = "PercentB", .params = {0, 2},
     .refusal = "PercentB: period must be greater than zero"},

    {.name = "BollingerBandwidthRelativeToTheMiddle", .kind = "BollingerBandwidth", .params = {3, 2},
     .inputs = prices({1, 2, 3}), .values = {none, none, 1.632993161855452}, .warmup = 3},
    {.name = "BollingerBandwidthZeroMiddleReadsZero", .kind = "BollingerBandwidth", .params = {3, 2},
     .inputs = prices({-1, 0, 1}), .values = {none, none, 0.0}},
    {.name = "BollingerBandwidthEqualPricesReadZero", .kind = "BollingerBandwidth", .params = {3, 2},
     .inputs = settling(), .values = {none, none, 4.64275780113501, 2.6398653164297774, 0.0}},
    {.name = "BollingerBandwidthInfiniteMultiplier", .kind = "BollingerBandwidth", .params = {14, Inf},
     .refusal = "BollingerBandwidth: multiplier must be greater than zero"},

    {.name = "DoubleBollingerFiveLines", .kind = "DoubleBollinger", .params = {3, 1, 2}, .inputs = prices({1, 2, 3}),
     .values = {none, none, 3.632993161855452},
     .fields = std::vector<IndicatorOutput>{{"upper_outer", 3.632993161855452}, {"upper_inner", 2.8164965809277263},
                                            {"middle", 2.0}, {"lower_inner", 1.183503419072274},
                                            {"lower_outer", 0.36700683814454793}},
     .warmup = 3},
    {.name = "DoubleBollingerEqualMultipliers", .kind = "DoubleBollinger", .params = {20, 2, 2},
     .refusal = "DoubleBollinger: invalid period: double bollinger requires k_outer > k_inner"},
    {.name = "DoubleBollingerOrderBeforePeriod", .kind = "DoubleBollinger", .params = {0, 2, 1},
     .refusal = "DoubleBollinger: invalid period: double bollinger requires k_outer > k_inner"},
    {.name = "DoubleBollingerMultiplierBeforePeriod", .kind = "DoubleBollinger", .params = {0, 0, 2},
     .refusal = "DoubleBollinger: multiplier must be greater than zero"},
    {.name = "DoubleBollingerZeroPeriod", .kind = "DoubleBollinger", .params = {0, 1, 2},
     .refusal = "DoubleBollinger: period must be greater than zero"},

    {.name = "VwapStdDevBandsVolumeWeighted", .kind = "VwapStdDevBands", .params = {2},
     .inputs = candles({{10, 11, 9, 10, 1}, {12, 13, 11, 12, 3}}), .values = {10.0, 13.232050807568877},
     .fields = bollinger(13.232050807568877, 11.5, 9.767949192431123, 0.8660254037844386), .warmup = 1},
    // The anchor is the first typical price, volume or not; nothing is answered until volume arrives.
    {.name = "VwapStdDevBandsWaitsForVolume", .kind = "VwapStdDevBands", .params = {2},
     .inputs = candles({{10, 11, 9, 10, 0}, {12, 13, 11, 12, 0}, {12, 13, 11, 12, 2}}),
     .values = {none, none, 12.0}, .fields = bollinger(12, 12, 12, 0)},
    {.name = "VwapStdDevBandsReadsCandlesOnly", .kind = "VwapStdDevBands", .params = {2},
     .inputs = {candle(10, 11, 9, 10, 1), price(40), candle(12, 13, 11, 12, 3)},
     .values = {10.0, none, 13.232050807568877}},
    {.name = "VwapStdDevBandsZeroMultiplier", .kind = "VwapStdDevBands", .params = {0},
     .refusal = "VwapStdDevBands: multiplier must be greater than zero"},
    {.name = "VwapStdDevBandsMissingMultiplier", .kind = "VwapStdDevBands",
     .refusal = "VwapStdDevBands: missing parameter 0"},
};

// Registers the rows under the prefix DeviationBands; instantiations of one suite need different
// prefixes, which keeps these cases apart from those of the price channels. The rows share no
// indicator state through the table, as a row holds plain parameters, inputs and expectations, so
// their order has no bearing on the results. Rows with a refusal list no inputs, because they
// expect construction itself to fail with that text.
INSTANTIATE_TEST_SUITE_P(DeviationBands, KindExample, ::testing::ValuesIn(DEVIATION_BANDS), example_name);

}  // namespace bands_deviation_test
}  // namespace tarvex::indicators::testing
