#pragma once
// The shared runner of worked examples. A family's test file holds only rows:
//
//     const Example ROWS[] = {
//         {.name = "WmaThree", .kind = "Wma", .params = {3}, .inputs = prices({1, 2, 3, 4}),
//          .values = {none, none, 14.0 / 6.0, 20.0 / 6.0}},
//         {.name = "WmaZeroPeriod", .kind = "Wma", .params = {0}, .refusal = "Wma: period must be greater than zero"},
//     };
//     INSTANTIATE_TEST_SUITE_P(MovingAverages, KindExample, ::testing::ValuesIn(ROWS), example_name);
//
// Each row builds its kind through the factory, feeds the inputs one by one and compares every
// result with `values`, bit for bit (or within `ulps` units in the last place, for results of
// exp, log, sin and the like). `fields` are the named components after the last input that
// reported a value. A row with `refusal` expects the factory's message instead (the text behind
// "invalid config: ").
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/constants.hpp"
#include "tarvex/indicators/indicator.hpp"

namespace tarvex::indicators::testing {

using Results = std::vector<std::optional<double>>;

struct Level {
    double price = 0.0;
    double quantity = 0.0;
};

// One input of an example: the parts a record can carry, owned here and lent to the kind as the
// terminal lends its buffers. Built with the helpers below and refined with the `with_` calls.
struct Input {
    std::optional<model::Candle> candle;
    std::optional<DerivativesTick> derivatives;
    std::optional<std::pair<std::vector<DepthLevel>, std::vector<DepthLevel>>> book;
    std::optional<std::vector<CrossSectionRow>> cross_section;
    int64_t cross_section_time = 0;
    std::optional<SignedTrade> trade;
    std::optional<QuotedTrade> tick;
    double price = 0.0;
    std::vector<std::pair<std::string, double>> references;  // any order

    Input with_price(double p) &&;
    Input with_candle(double open, double high, double low, double close, double volume = 0.0,
                      int64_t timestamp = 0) &&;
    Input with_book(std::initializer_list<Level> bids, std::initializer_list<Level> asks) &&;
    Input with_reference(std::string market, double reference_price) &&;
    Input with_derivatives(const DerivativesTick& tick) &&;

    // The record as a kind sees it; valid while this input lives and until the next call.
    IndicatorInput record() const;

private:
    mutable std::vector<ReferencePrice> reference_views_;
};

// A bare price (no candle): what a trade that closes no candle gives the price kinds.
Input price(double p);
std::vector<Input> prices(std::initializer_list<double> ps);
// A completed candle with its close as the price, as a backfilled candle arrives.
Input candle(double open, double high, double low, double close, double volume = 0.0, int64_t timestamp = 0);
struct Bar {
    double open, high, low, close, volume = 0.0;
    int64_t timestamp = 0;
};
std::vector<Input> candles(std::initializer_list<Bar> bars);
// Candles of one price each (open = high = low = close), for candle kinds fed a plain series.
std::vector<Input> flat_candles(std::initializer_list<double> closes);
// A trade with its aggressor; the trade's price is the record's price.
Input trade(double p, double quantity, Side side = Side::Buy, int64_t timestamp = 0);
// The same trade measured against the book's mid price.
Input quoted_trade(double mid, double p, double size, Side side = Side::Buy, int64_t timestamp = 0);
Input book(std::initializer_list<Level> bids, std::initializer_list<Level> asks);
Input derivatives(const DerivativesTick& tick, double p = 0.0);
Input breadth(std::vector<CrossSectionRow> rows, int64_t timestamp = 0);
// The own market's price and the reference market's price, for the two-market kinds.
Input pair(double own, std::string market, double reference_price);
std::vector<Input> pairs(std::string market, std::initializer_list<std::pair<double, double>> own_and_reference);

struct Example {
    const char* name = "";  // the test's name: letters and digits only
    std::string_view kind;
    std::vector<double> params;
    std::optional<std::string> reference;
    std::vector<Input> inputs;
    Results values;  // one entry per input
    std::optional<std::vector<IndicatorOutput>> fields;
    std::optional<size_t> warmup;
    const char* refusal = nullptr;
    uint32_t ulps = 0;
};

class KindExample : public ::testing::TestWithParam<Example> {};

std::string example_name(const ::testing::TestParamInfo<Example>& info);
void PrintTo(const Example& row, std::ostream* out);

// Builds the row's kind and feeds it, as the shared test does; for tests that check more.
IndicatorBox build_example(const Example& row);
Results run_inputs(Indicator& indicator, const std::vector<Input>& inputs);

// True when a and b are both none, or both values within `ulps` units in the last place
// (0: the same bits, so -0.0 and 0.0 differ).
bool same_value(std::optional<double> a, std::optional<double> b, uint32_t ulps = 0);

}  // namespace tarvex::indicators::testing
