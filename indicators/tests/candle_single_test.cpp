// Worked examples of the one-candle patterns: every kind on one set of shared candles.
#include <string>
#include <vector>

#include "support/examples.hpp"
#include "tarvex/indicators/candle_anatomy.hpp"

namespace tarvex::indicators::testing {
namespace candle_single_test {

// The shared candles, in this order, then an input without a candle.
std::vector<Input> shared_candles() {
    std::vector<Input> inputs = candles({
        {10, 10, 10, 10},    // A flat
        {10, 11, 9, 10},     // B doji with equal shadows
        {10, 10.5, 9, 10.5}, // C hammer shape: lower shadow twice the body, no upper shadow
        {10, 12, 10, 12},    // D bullish marubozu
        {12, 12, 10, 10},    // E bearish marubozu
        {10, 12, 10, 10.5},  // F inverted hammer shape
        {10, 11, 9, 10.25},  // G spinning top
        {12, 12, 10, 12},    // H dragonfly: all lower shadow
        {10, 12, 10, 10},    // I gravestone: all upper shadow
        {10, 15, 5, 11},     // J body exactly a tenth of the range
        {4, 10, 0, 4},       // K doji at 0.4 of its range
        {6, 10, 0, 6},       // L doji at 0.6 of its range
        {10, 12, 10, 11.5},  // M opening marubozu with a shadow at the close
        {10, 20, 10, 16},    // N belt hold with a body of 0.6 of the range
        {11.5, 12, 10, 10},  // O bearish closing marubozu with a shadow at the open
        {10, 16, 6, 12},     // P high wave with a body of 0.2 of the range
        {3.5, 10, 0, 3.5},   // Q long-legged doji at 0.35 of its range
    });
    inputs.push_back(price(10));
    return inputs;
}

struct Answers {
    const char* kind;
    Results values;  // A to Q, then the input without a candle
};

//                        A  B  C  D   E  F  G  H  I  J  K  L  M  N  O   P  Q
const Answers ANSWERS[] = {
    {"Doji",            {0, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, none}},
    {"Marubozu",        {0, 0, 0, 1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, none}},
    {"SpinningTop",     {0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, none}},
    {"BeltHold",        {0, 0, 0, 1, -1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, none}},
    {"OpeningMarubozu", {0, 0, 0, 1, -1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, none}},
    {"ClosingMarubozu", {0, 0, 0, 1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, none}},
    {"Hammer",          {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, none}},
    {"HangingMan",      {0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, none}},
    {"InvertedHammer",  {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, none}},
    {"ShootingStar",    {0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, none}},
    {"Takuri",          {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, none}},
    {"DragonflyDoji",   {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, none}},
    {"GravestoneDoji",  {0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, none}},
    {"LongLeggedDoji",  {0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 1, none}},
    {"HighWave",        {0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 0, none}},
    {"RickshawMan",     {0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, none}},
};

std::vector<Example> rows() {
    static std::vector<std::string> names;
    std::vector<Example> out;
    names.reserve(std::size(ANSWERS) + 1);
    for (const Answers& a : ANSWERS) {
        names.emplace_back(a.kind).append("OnSharedCandles");
        out.push_back({.name = names.back().c_str(), .kind = a.kind, .inputs = shared_candles(), .values = a.values,
                       .fields = std::vector<IndicatorOutput>{}, .warmup = 1});
    }
    // Parameters are not read, so extra ones change nothing.
    names.emplace_back("DojiIgnoresParameters");
    out.push_back({.name = names.back().c_str(), .kind = "Doji", .params = {0, -1, 2.5},
                   .inputs = candles({{10, 11, 9, 10}}), .values = {1.0}, .warmup = 1});
    return out;
}

INSTANTIATE_TEST_SUITE_P(SingleCandlePatterns, KindExample, ::testing::ValuesIn(rows()), example_name);

// The body's ends ignore a NaN price, as std::fmax and std::fmin do.
TEST(SingleCandlePatterns, BodyEndsIgnoreANaNPrice) {
    const CandleAnatomy nan_open(model::Candle{NaN, 12, 9, 11, 0, 0});
    EXPECT_EQ(nan_open.body_top, 11.0);
    EXPECT_EQ(nan_open.body_bottom, 11.0);
    EXPECT_EQ(nan_open.upper_shadow, 1.0);
    EXPECT_EQ(nan_open.lower_shadow, 2.0);
    const CandleAnatomy nan_close(model::Candle{10, 12, 9, NaN, 0, 0});
    EXPECT_EQ(nan_close.body_top, 10.0);
    EXPECT_EQ(nan_close.body_bottom, 10.0);
    EXPECT_TRUE(std::isnan(CandleAnatomy(model::Candle{NaN, 12, 9, NaN, 0, 0}).body_top));
}

}  // namespace candle_single_test
}  // namespace tarvex::indicators::testing
