/*
 * Feeds candles to the profile indicators one at a time and compares the bins, and the price range
 * where there is one, after each input. Small helpers build the inputs and the expected outputs,
 * and one parameterised test walks the table of worked examples with a fresh profile for each. A
 * profile carries its window or its running averages from input to input, so the order within an
 * example matters. Further tests cover the tracked wrapper that remembers the last output, the
 * catalogue with its warm-ups, and the exact texts and errors with which bad parameters are
 * refused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "tarvex/indicators/catalogue.hpp"
#include "tarvex/indicators/profile.hpp"

namespace tarvex::indicators {
namespace profiles_test {

constexpr int64_t MINUTE = 60'000;
constexpr int64_t DAY = 1'440 * MINUTE;
// Four days of 86,400,000 ms after the epoch, which fell on a Thursday.
constexpr int64_t MONDAY_5_JAN_1970 = 345'600'000;

// A close of 0.0 means not given and falls back to low, so a real close of zero needs low to be 0
// as well, as in close_at(0, ...).
IndicatorInput candle_input(double low, double high, double volume, double close = 0.0, int64_t timestamp = 0) {
    IndicatorInput in;
    in.candle = model::Candle{low, high, low, close == 0.0 ? low : close, volume, timestamp};
    in.price = in.candle->close;
    return in;
}

IndicatorInput close_at(double close, int64_t timestamp, double volume = 1.0) {
    return candle_input(close, close, volume, close, timestamp);
}

// A refusal is recorded as a failure and comes back as null, so callers must assert on the result
// before they dereference it.
ProfileBox make(std::string_view kind, std::vector<double> params) {
    auto built = create_profile(kind, params);
    EXPECT_TRUE(built.has_value()) << (built ? "" : built.error().display());
    return built ? std::move(*built) : nullptr;
}

ProfileOutput priced(double low, double high, std::vector<double> bins) { return {low, high, std::move(bins)}; }
ProfileOutput calendar(std::vector<double> bins) { return {std::nullopt, std::nullopt, std::move(bins)}; }

// A worked example: inputs fed one by one, and the output each one yields.
struct Example {
    std::string name;
    std::string kind;
    std::vector<double> params;
    std::vector<IndicatorInput> inputs;
    // Must be as long as inputs; nullopt stands for an input that yields no output.
    std::vector<std::optional<ProfileOutput>> outputs;  // per input
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Example.
void PrintTo(const Example& ex, std::ostream* os) { *os << ex.name; }

std::vector<double> one_hot(size_t size, size_t at, double value) {
    std::vector<double> bins(size, 0.0);
    bins[at] = value;
    return bins;
}

std::vector<Example> examples() {
    // Over the range 10 to 14 with four bins, a spreads its volume of 8 as 2 per bin, while b puts
    // its whole 2 into the bin that starts at 12. Together they give 2, 2, 4, 2.
    const IndicatorInput a = candle_input(10, 14, 8), b = candle_input(12, 12, 2);
    // Takes no place in a window and does not break a return: the close before it is still the
    // base for the next one.
    const IndicatorInput idle;  // a trade that closed no candle
    const int64_t t1345 = 825 * MINUTE;
    // In the zero-volume rows the bins are 1.5 wide and the first candle touches three, each
    // getting 8 / 3 whatever the overlap. A return belongs to the slot of the later candle: at
    // Monday 00:00 an offset of -60 minutes moves it to Sunday, bin 6. The step from a close of 0
    // to 5 counts as a return of 0.0, which still raises the divisor to 3. Five slots a day are
    // 288 minutes each, so minute 1439 falls in slot 4, as does one minute before the epoch, and
    // the two volumes average (10 + 20) / 2 = 15.
    return {
        {"VolumeProfileWaitsForItsWindow", "VolumeProfile", {3, 4}, {a, idle, b, a},
         {std::nullopt, std::nullopt, std::nullopt, priced(10, 14, {4, 4, 6, 4})}},
        {"VolumeProfileSpreadsEachCandleOverItsBins", "VolumeProfile", {2, 4}, {a, b},
         {std::nullopt, priced(10, 14, {2, 2, 4, 2})}},
        {"TpoProfileCountsTouchedBins", "TpoProfile", {2, 4}, {a, b}, {std::nullopt, priced(10, 14, {1, 1, 2, 1})}},
        {"OnePriceFillsTheFirstBin", "VolumeProfile", {2, 3}, {candle_input(5, 5, 3), candle_input(5, 5, 4)},
         {std::nullopt, priced(5, 5, {7, 0, 0})}},
        {"OnePriceCountsCandlesForTpo", "TpoProfile", {2, 3}, {candle_input(5, 5, 3), candle_input(5, 5, 4)},
         {std::nullopt, priced(5, 5, {2, 0, 0})}},
        {"ZeroVolumeWidensTheRangeOnly", "VolumeProfile", {2, 4}, {a, candle_input(12, 16, 0)},
         {std::nullopt, priced(10, 16, {8.0 / 3, 8.0 / 3, 8.0 / 3, 0})}},
        {"ZeroVolumeStillCountsForTpo", "TpoProfile", {2, 4}, {a, candle_input(12, 16, 0)},
         {std::nullopt, priced(10, 16, {1, 2, 2, 1})}},
        {"TheWindowRolls", "VolumeProfile", {2, 4}, {a, b, candle_input(12, 12, 5)},
         {std::nullopt, priced(10, 14, {2, 2, 4, 2}), priced(12, 12, {7, 0, 0, 0})}},
        {"DayOfWeekStartsOnMonday", "DayOfWeekProfile", {0},
         {close_at(100, MONDAY_5_JAN_1970 - DAY), idle, close_at(110, MONDAY_5_JAN_1970)},
         {std::nullopt, std::nullopt, calendar(one_hot(7, 0, 110.0 / 100.0 - 1.0))}},
        {"DayOfWeekWithAnOffset", "DayOfWeekProfile", {-60},
         {close_at(100, MONDAY_5_JAN_1970 - DAY), close_at(110, MONDAY_5_JAN_1970)},
         {std::nullopt, calendar(one_hot(7, 6, 110.0 / 100.0 - 1.0))}},
        {"TimeOfDayReturnByHour", "TimeOfDayReturnProfile", {24, 0},
         {close_at(100, 0), close_at(102, t1345), close_at(0, t1345 + DAY), close_at(5, t1345 + 2 * DAY)},
         {std::nullopt, calendar(one_hot(24, 13, 102.0 / 100.0 - 1.0)),
          calendar(one_hot(24, 13, ((102.0 / 100.0 - 1.0) + (0.0 / 102.0 - 1.0)) / 2)),
          calendar(one_hot(24, 13, ((102.0 / 100.0 - 1.0) + (0.0 / 102.0 - 1.0) + 0.0) / 3))}},
        {"VolumeByTimeOutputsAtOnce", "VolumeByTimeProfile", {5, 0},
         {close_at(1, 1439 * MINUTE, 10), close_at(1, -MINUTE, 20), close_at(1, 0, 6)},
         {calendar({0, 0, 0, 0, 10}), calendar({0, 0, 0, 0, 15}), calendar({6, 0, 0, 0, 15})}},
        {"IntradayVolatilityOfOneReturnIsZero", "IntradayVolatilityProfile", {24, 0},
         {close_at(100, 0), close_at(101, 0)}, {std::nullopt, calendar(std::vector<double>(24, 0.0))}},
    };
}

class ProfileExamples : public ::testing::TestWithParam<Example> {};

TEST_P(ProfileExamples, YieldTheWorkedOutputs) {
    const Example& ex = GetParam();
    ProfileBox profile = make(ex.kind, ex.params);
    ASSERT_TRUE(profile);
    ASSERT_EQ(ex.inputs.size(), ex.outputs.size());
    // The expected returns are written as the same arithmetic on the closes, since rounded
    // decimals could fail this equality.
    for (size_t i = 0; i < ex.inputs.size(); ++i)
        EXPECT_EQ(update_profile(*profile, ex.inputs[i]), ex.outputs[i]) << "input " << i;
}

INSTANTIATE_TEST_SUITE_P(Kinds, ProfileExamples, ::testing::ValuesIn(examples()),
                         [](const auto& info) { return info.param.name; });

TEST(IntradayVolatility, IsTheSampleDeviationPerSlot) {
    ProfileBox profile = make("IntradayVolatilityProfile", {24, 0});
    ASSERT_TRUE(profile);
    const int64_t t = 3 * 60 * MINUTE;  // 03:00, bucket 3
    update_profile(*profile, close_at(100, t));
    update_profile(*profile, close_at(101, t));                        // return 0.01
    // The returns 0.01 and 0.03 lie 0.01 either side of their mean, so the squares sum to 0.0002.
    // Dividing by n - 1 = 1 gives the square root expected below; dividing by n would give 0.01.
    const auto out = update_profile(*profile, close_at(104.03, t));   // return 0.03
    ASSERT_TRUE(out.has_value());
    ASSERT_EQ(out->bins.size(), 24u);
    EXPECT_NEAR(out->bins[3], std::sqrt(0.0002), 1e-12);
    EXPECT_EQ(out->bins[2], 0.0);
    EXPECT_FALSE(out->price_low.has_value());
}

TEST(TrackedProfiles, KeepTheLastOutputAcrossInputsWithoutACandle) {
    auto tracked = build_profile({"VolumeProfile", {2, 4}, std::nullopt});
    ASSERT_TRUE(tracked.has_value());
    EXPECT_EQ(tracked->label, "VolumeProfile(2,4)");
    tracked->update(candle_input(10, 14, 8));
    EXPECT_FALSE(tracked->output.has_value());
    tracked->update(candle_input(12, 12, 2));
    const ProfileOutput expected = priced(10, 14, {2, 2, 4, 2});
    EXPECT_EQ(tracked->output, expected);
    tracked->update(IndicatorInput{});
    EXPECT_EQ(tracked->output, expected);
    // Pushes out the first candle, so the range shrinks to the single price 12 and the first bin
    // holds 2 + 5 = 7.
    tracked->update(candle_input(12, 12, 5));
    EXPECT_EQ(tracked->output, priced(12, 12, {7, 0, 0, 0}));
}

TEST(TrackedProfiles, TheFirstBadSpecFailsTheList) {
    const std::vector<model::IndicatorSpec> specs = {
        {"DayOfWeekProfile", {0}, std::string("BTC-USDT")}, {"MarketProfile", {}, std::nullopt}};
    // The valid spec alone builds, which pins the failure of the whole list on the second one.
    const auto one = build_tracked_profiles(std::span(specs).first(1));
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->front().label, "DayOfWeekProfile(0) vs BTC-USDT");
    const auto all = build_tracked_profiles(specs);
    ASSERT_FALSE(all.has_value());
    EXPECT_EQ(all.error().display(), "invalid config: unknown profile: MarketProfile");
}

TEST(ProfileFactory, BuildsEveryListedKindWithItsExampleAndWarmup) {
    const auto listed = profile_kinds();
    ASSERT_EQ(listed.size(), PROFILE_KIND_NAMES.size());
    // Needs one entry per listed kind in the same order, since the loop reads it by position.
    const size_t warmups[] = {2, 2, 2, 30, 1, 20};  // in the catalogue's order, from its examples
    for (size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].name, PROFILE_KIND_NAMES[i]);
        auto built = create_profile(listed[i].name, listed[i].params);
        ASSERT_TRUE(built.has_value()) << listed[i].name;
        EXPECT_EQ((*built)->warmup(), warmups[i]) << listed[i].name;
    }
}

struct Refusal {
    std::string kind;
    std::vector<double> params;
    std::string text;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.kind << " " << r.text; }

class ProfileRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(ProfileRefusals, NameTheKindAndTheRule) {
    const Refusal& r = GetParam();
    const auto built = create_profile(r.kind, r.params);
    ASSERT_FALSE(built.has_value());
    EXPECT_EQ(built.error().display(), "invalid config: " + r.text);
}

// Offsets may be negative, as in the -60 example, so their rule asks only for a whole number,
// while periods and counts must be non-negative. A zero in either place of VolumeProfile gives the
// same text.
INSTANTIATE_TEST_SUITE_P(
    Parameters, ProfileRefusals,
    ::testing::Values(Refusal{"MarketProfile", {20, 50}, "unknown profile: MarketProfile"},
                    Refusal{"VolumeProfile", {0, 10}, "VolumeProfile: period must be greater than zero"},
                    Refusal{"VolumeProfile", {10, 0}, "VolumeProfile: period must be greater than zero"},
                    Refusal{"TpoProfile", {10}, "TpoProfile: missing parameter 1"},
                    Refusal{"TpoProfile", {1.5, 2}, "TpoProfile: parameter 0 must be a non-negative whole number, got 1.5"},
                    Refusal{"DayOfWeekProfile", {}, "DayOfWeekProfile: missing parameter 0"},
                    Refusal{"DayOfWeekProfile", {0.5}, "DayOfWeekProfile: parameter 0 must be a whole number, got 0.5"},
                    Refusal{"VolumeByTimeProfile", {0, 0}, "VolumeByTimeProfile: period must be greater than zero"},
                    Refusal{"VolumeByTimeProfile", {24, 3e9}, "VolumeByTimeProfile: parameter 1 is out of range"},
                    Refusal{"IntradayVolatilityProfile", {2e6, 0},
                            "IntradayVolatilityProfile: parameter 0 is 2000000, larger than the 1000000 maximum"}));

TEST(ProfileConstructors, BoundTheBucketCountButNotTheWindow) {
    // These functions are called directly, so their errors are compared as IndicatorError values,
    // without the config prefix that create_profile's texts carry.
    const auto too_many = make_time_of_day_return_profile(MAX_PERIOD + 1, 0);
    ASSERT_FALSE(too_many.has_value());
    EXPECT_EQ(too_many.error(), IndicatorError::invalid_period(MAX_PERIOD_TEXT));
    EXPECT_EQ(make_volume_by_time_profile(0, 0).error(), IndicatorError::zero_period());
    EXPECT_EQ(make_intraday_volatility_profile(0, 0).error(), IndicatorError::zero_period());
    EXPECT_EQ(make_tpo_profile(0, 1).error(), IndicatorError::zero_period());
    EXPECT_TRUE(make_volume_profile(3, MAX_PERIOD + 1).has_value());
}

}  // namespace profiles_test
}  // namespace tarvex::indicators
