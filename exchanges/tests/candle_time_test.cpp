// Whole-second candle starts scaled to milliseconds, and the starts whose milliseconds do not fit.
#include <gtest/gtest.h>

#include <cstdint>

#include "tarvex/exchanges/candle_time.hpp"
#include "tarvex/exchanges/number_texts.hpp"

namespace tarvex::exchanges {
namespace candle_time_test {

TEST(CandleTime, ScalesWholeSecondsToMilliseconds) {
    // The division drops a remainder of 807, so largest * 1000 is 9,223,372,036,854,775,000 and
    // still fits; one second more would need 9,223,372,036,854,776,000, which is past INT64_MAX.
    constexpr int64_t largest = INT64_MAX / 1000;  // 9,223,372,036,854,775
    const std::pair<int64_t, int64_t> scaled[] = {
        {0, 0}, {1'700'000'000, 1'700'000'000'000}, {-1, -1000}, {largest, largest * 1000}, {-largest, -largest * 1000}};
    for (auto [seconds, ms] : scaled) EXPECT_EQ(candle_start_from_seconds(seconds), ms) << seconds;
    EXPECT_EQ(candle_start_from_seconds(largest + 1), std::unexpected(integer_too_large));
    EXPECT_EQ(candle_start_from_seconds(INT64_MAX), std::unexpected(integer_too_large));
    // INT64_MIN lies just one further from zero than INT64_MAX, so the same count of seconds
    // bounds both signs, and the error tells which end was passed.
    EXPECT_EQ(candle_start_from_seconds(-largest - 1), std::unexpected(integer_too_small));
    EXPECT_EQ(candle_start_from_seconds(INT64_MIN), std::unexpected(integer_too_small));
}

}  // namespace candle_time_test
}  // namespace tarvex::exchanges
