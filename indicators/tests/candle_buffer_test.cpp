// The multi-candle kinds keep the last candles received, not the last inputs: inputs without a
// candle between the candles change none of their answers.
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace candle_buffer_test {

struct Length {
    size_t candles;
    std::vector<std::string_view> kinds;
};

const Length LENGTHS[] = {
    {2, {"Counterattack", "DojiStar", "Engulfing", "Harami", "HaramiCross", "HomingPigeon", "InNeck", "Kicking",
         "KickingByLength", "MatchingLow", "OnNeck", "PiercingDarkCloud", "SeparatingLines", "Thrusting", "Tweezer",
         "TdCamouflage", "TdClop", "TdClopwin", "TdOpen", "TdPropulsion"}},
    {3, {"AbandonedBaby", "AdvanceBlock", "DownsideGapThreeMethods", "EveningDojiStar", "GapSideBySideWhite",
         "Hikkake", "IdenticalThreeCrows", "MorningDojiStar", "MorningEveningStar", "StalledPattern", "StickSandwich",
         "TasukiGap", "ThreeInside", "ThreeOutside", "ThreeSoldiersOrCrows", "ThreeStarsInSouth", "TowerTopBottom",
         "Tristar", "TwoCrows", "UniqueThreeRiver", "UpsideGapThreeMethods", "UpsideGapTwoCrows", "TdDifferential",
         "TdTrap"}},
    {4, {"ConcealingBabySwallow", "HikkakeModified", "ThreeLineStrike"}},
    {5, {"Breakaway", "FallingThreeMethods", "LadderBottom", "MatHold", "RisingThreeMethods"}},
};

// A random walk of candles of many shapes: small and large bodies, long shadows, gaps, dojis.
std::vector<Input> walk(size_t count) {
    uint64_t seed = 0x2545F4914F6CDD1Dull;
    const auto uniform = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(seed >> 11) / 9007199254740992.0;
    };
    std::vector<Input> out;
    double close = 100.0;
    for (size_t i = 0; i < count; ++i) {
        // Quarter steps keep many prices equal, so touching bounds and dojis occur.
        const auto quarter = [](double x) { return std::round(x * 4.0) / 4.0; };
        const double open = quarter(close + (uniform() < 0.2 ? (uniform() - 0.5) * 6.0 : 0.0));
        close = quarter(open + (uniform() - 0.5) * 4.0);
        const double high = std::fmax(open, close) + quarter(uniform() * 2.0);
        const double low = std::fmin(open, close) - quarter(uniform() * 2.0);
        out.push_back(candle(open, high, low, close, 1.0, static_cast<int64_t>(i) * 60'000));
    }
    return out;
}

class CandleBuffer : public ::testing::TestWithParam<Length> {};

TEST_P(CandleBuffer, InputsWithoutACandleChangeNothing) {
    const Length& length = GetParam();
    const std::vector<Input> clean = walk(20000);
    std::vector<Input> interleaved;
    for (const Input& input : clean) {
        interleaved.push_back(price(input.price + 1));
        interleaved.push_back(input);
        interleaved.push_back(book({{99, 1}}, {{101, 1}}).with_price(input.price));
    }
    size_t patterns = 0;
    for (const std::string_view kind : length.kinds) {
        SCOPED_TRACE(kind);
        IndicatorBox plain = build_example({.kind = kind});
        IndicatorBox noisy = build_example({.kind = kind});
        ASSERT_NE(plain, nullptr);
        ASSERT_EQ(noisy->warmup(), length.candles);
        const Results expected = run_inputs(*plain, clean);
        const Results got = run_inputs(*noisy, interleaved);
        for (size_t i = 0; i < clean.size(); ++i) {
            EXPECT_FALSE(got[3 * i].has_value());
            EXPECT_FALSE(got[3 * i + 2].has_value());
            ASSERT_TRUE(same_value(got[3 * i + 1], expected[i])) << "candle " << i;
            // Nothing for the first N - 1 candles, a value for every later one.
            ASSERT_EQ(expected[i].has_value(), i + 1 >= length.candles) << "candle " << i;
            patterns += expected[i].has_value() && *expected[i] != 0.0;
        }
    }
    // The walk is rich enough that the comparison covers answers other than 0.
    EXPECT_GT(patterns, 0u);
}

INSTANTIATE_TEST_SUITE_P(MultiCandleKinds, CandleBuffer, ::testing::ValuesIn(LENGTHS),
                         [](const ::testing::TestParamInfo<Length>& info) {
                             return "Of" + std::to_string(info.param.candles) + "Candles";
                         });

}  // namespace candle_buffer_test
}  // namespace tarvex::indicators::testing
