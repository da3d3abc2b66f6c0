// Worked examples of the Awesome, Alligator and Elder oscillators, one row per kind and case.
#include <cmath>

#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace trend_awesome_alligator_elder_test {

std::vector<Input> candles_11_9(int count) {
    std::vector<Input> out;
    for (int i = 0; i < count; ++i) out.push_back(candle(10, 11, 9, 10));
    return out;
}

// Two candles around a price without a candle in between, which changes nothing.
std::vector<Input> with_gap(std::vector<Input> inputs, size_t at) {
    inputs.insert(inputs.begin() + static_cast<std::ptrdiff_t>(at), price(500));
    return inputs;
}

const Example AWESOME_ALLIGATOR_ELDER[] = {
    {.name = "AwesomeOscillatorFlatMedianReadsZero", .kind = "AwesomeOscillator", .params = {3, 7},
     .inputs = candles_11_9(8), .values = {none, none, none, none, none, none, 0.0, 0.0}, .warmup = 7},
    {.name = "AwesomeOscillatorIgnoresInputWithoutCandle", .kind = "AwesomeOscillator", .params = {1, 2},
     .inputs = with_gap(candles({{0, 3, 1, 0}, {0, 5, 3, 0}, {0, 9, 7, 0}}), 1),
     .values = {none, none, 1.0, 2.0}, .warmup = 2},
    {.name = "AwesomeOscillatorFastNotBelowSlow", .kind = "AwesomeOscillator", .params = {7, 7},
     .refusal = "AwesomeOscillator: invalid period: AO fast period must be strictly less than slow"},
    {.name = "AwesomeOscillatorZeroPeriod", .kind = "AwesomeOscillator", .params = {0, 0},
     .refusal = "AwesomeOscillator: period must be greater than zero"},
    // Lips (1) is the median, teeth (2) and jaw (3) smooth it; the value is the jaw.
    {.name = "AlligatorLines", .kind = "Alligator", .params = {3, 2, 1}, .inputs = flat_candles({1, 2, 3, 5}),
     .values = {none, none, 2.0, 3.0}, .fields = std::vector<IndicatorOutput>{{"jaw", 3.0}, {"teeth", 3.625}, {"lips", 5.0}},
     .warmup = 3},
    {.name = "AlligatorExampleWarmup", .kind = "Alligator", .params = {13, 8, 5}, .warmup = 13},
    {.name = "AlligatorMedianDoesNotOverflow", .kind = "Alligator", .params = {1, 1, 1},
     .inputs = candles({{1.6e308, 1.7e308, 1.5e308, 1.6e308}}), .values = {1.7e308 * 0.5 + 1.5e308 * 0.5}},
    {.name = "AlligatorZeroPeriod", .kind = "Alligator", .params = {13, 0, 5},
     .refusal = "Alligator: period must be greater than zero"},
};

INSTANTIATE_TEST_SUITE_P(AwesomeAlligatorElder, KindExample, ::testing::ValuesIn(AWESOME_ALLIGATOR_ELDER),
                         example_name);

}  // namespace trend_awesome_alligator_elder_test
}  // namespace tarvex::indicators::testing
