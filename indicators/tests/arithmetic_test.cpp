// The arithmetic every kind shares: the midpoint, sums from a signed zero, the equal-run and
// non-zero counters, and the calendar.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "support/constants.hpp"
#include "tarvex/indicators/arithmetic.hpp"
#include "tarvex/indicators/calendar.hpp"
#include "tarvex/indicators/equal_run.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {
namespace arithmetic_test {

using testing::MAX;

TEST(Midpoint, AveragesWithoutOverflow) {
    EXPECT_EQ(midpoint(10.0, 11.0), 10.5);
    EXPECT_EQ(midpoint(HALF_MAX, HALF_MAX), HALF_MAX);  // (a + b) * 0.5 is still finite here
    EXPECT_EQ(midpoint(MAX, MAX), MAX);                 // a * 0.5 + b * 0.5 once a sum would overflow
    EXPECT_EQ(midpoint(MAX, -MAX), 0.0);
    EXPECT_TRUE(std::isnan(midpoint(testing::NaN, 1.0)));
}

TEST(SignedZeroSums, AddOldestFirstFromTheNamedZero) {
    const std::vector<double> zeros{-0.0, -0.0};
    EXPECT_TRUE(std::signbit(sum_from_negative_zero(zeros)));
    EXPECT_FALSE(std::signbit(sum_from_positive_zero(zeros)));
    EXPECT_TRUE(std::signbit(sum_from_negative_zero(std::vector<double>{})));
    // Order matters: 1e16 + 1 + 1 rounds each step, 1 + 1 + 1e16 does not.
    EXPECT_EQ(sum_from_negative_zero(std::vector<double>{1e16, 1.0, 1.0}), 1e16);
    EXPECT_EQ(sum_from_negative_zero(std::vector<double>{1.0, 1.0, 1e16}), 1e16 + 2.0);
    Ring<double> ring(3);
    for (const double v : {1.0, 1.0, 1e16}) ring.push(v);
    EXPECT_EQ(sum_from_positive_zero(ring), 1e16 + 2.0);
}

TEST(EqualRun, CountsTheTrailingRunOfEqualValues) {
    EqualRun run;
    EXPECT_FALSE(run.covers(1));
    for (const double v : {3.0, 5.0, 5.0, 5.0}) run.push(v);
    EXPECT_EQ(run.length(), 3u);
    EXPECT_TRUE(run.covers(3));
    EXPECT_FALSE(run.covers(4));
    EXPECT_EQ(run.value(), 5.0);
    run.push(5.000000000000001);
    EXPECT_EQ(run.length(), 1u);
    run.clear();
    EXPECT_FALSE(run.covers(1));
    // Zeros of both signs are equal, and their exact sum is +0.0.
    run.push(-0.0);
    run.push(0.0);
    EXPECT_TRUE(run.covers(2));
    EXPECT_FALSE(std::signbit(run.value()));
    run.clear();
    run.push(-0.0);
    run.push(-0.0);
    EXPECT_TRUE(std::signbit(run.value()));
    run.push(testing::NaN);  // never equal, not even to itself
    run.push(testing::NaN);
    EXPECT_EQ(run.length(), 1u);
}

TEST(NonZeroTerms, TellsWhenEveryTermInTheWindowIsZero) {
    NonZeroTerms terms;
    EXPECT_TRUE(terms.all_zero());
    terms.enter(0.0);
    terms.enter(1e-300);
    terms.enter(-0.0);
    EXPECT_EQ(terms.count(), 1u);
    terms.leave(1e-300);
    EXPECT_TRUE(terms.all_zero());
}

TEST(Calendar, DaysDatesAndOffsets) {
    const struct {
        int64_t timestamp_ms;
        int32_t offset_minutes;
        CivilDate date;
    } cases[] = {
        {0, 0, {1970, 1, 1}},
        {-1, 0, {1969, 12, 31}},                  // floored, not truncated
        {86'399'999, 0, {1970, 1, 1}},
        {86'340'000, 60, {1970, 1, 2}},           // 23:59 UTC is the next day an hour east
        {60'000, -60, {1969, 12, 31}},            // 00:01 UTC is the day before an hour west
        {4'107'456'000'000, 0, {2100, 2, 28}},    // 2100 is not a leap year
        {4'107'542'400'000, 0, {2100, 3, 1}},
        {951'782'400'000, 0, {2000, 2, 29}},      // 2000 is
        {-62'135'596'800'000, 0, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        const int64_t day = day_number(local_seconds(c.timestamp_ms, c.offset_minutes));
        EXPECT_EQ(civil_from_days(day), c.date) << c.timestamp_ms << " at " << c.offset_minutes;
    }
    // The offset is scaled in 64 bits: the largest 32-bit offset does not wrap.
    EXPECT_EQ(local_seconds(0, 2'147'483'647), int64_t{2'147'483'647} * 60);
    EXPECT_EQ(days_in_month(2100, 2), 28u);
    EXPECT_EQ(days_in_month(2024, 2), 29u);
    EXPECT_EQ(days_in_month(2023, 12), 31u);
}

}  // namespace arithmetic_test
}  // namespace tarvex::indicators
