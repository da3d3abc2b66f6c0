// The civil date of a day number and back, against dates counted independently: Python's
// date.toordinal for the years 1 to 9999, GNU date for year 0 and before.
#include <gtest/gtest.h>

#include <cstdint>

#include "tarvex/model/civil_date.hpp"

namespace tarvex::model {
namespace civil_date_test {

TEST(CivilDate, FloorDivisionRoundsTowardNegativeInfinity) {
    const struct {
        int64_t a, b, quotient;
    } cases[] = {
        {7, 2, 3}, {-7, 2, -4}, {-8, 2, -4}, {7, -2, -4}, {-7, -2, 3}, {0, 5, 0}, {-1, 86'400'000, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(floor_div(c.a, c.b), c.quotient) << c.a << " / " << c.b;
}

TEST(CivilDate, KnownDaysBothWays) {
    const struct {
        int64_t day;
        CivilDate date;
    } cases[] = {
        {0, {1970, 1, 1}},
        {-1, {1969, 12, 31}},
        {11'016, {2000, 2, 29}},  // 2000 divides by 400: a leap year
        {11'017, {2000, 3, 1}},
        {47'540, {2100, 2, 28}},  // 2100 divides by 100 only: no leap day
        {47'541, {2100, 3, 1}},
        {19'782, {2024, 2, 29}},
        {-135'081, {1600, 2, 29}},
        {-354'591, {999, 3, 1}},
        {-719'162, {1, 1, 1}},
        {-719'528, {0, 1, 1}},
        {-719'529, {-1, 12, 31}},
        {2'932'896, {9999, 12, 31}},
        {2'932'897, {10000, 1, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(civil_from_days(c.day), c.date) << c.day;
        EXPECT_EQ(days_from_civil(c.date), c.day) << c.day;
    }
}

// Six eras before 1970 (years below zero among them) and three after: every day is the day after the one before (the next day of
// its month, or the first of the next month once the month has had all its days), and reads
// back to its own number.
TEST(CivilDate, EveryDayFollowsTheOneBeforeAndReadsBack) {
    constexpr int64_t era = 146'097;
    CivilDate previous = civil_from_days(-6 * era - 1);
    for (int64_t day = -6 * era; day <= 3 * era; ++day) {
        const CivilDate date = civil_from_days(day);
        const bool next_day = date.year == previous.year && date.month == previous.month && date.day == previous.day + 1;
        const bool next_month = date.day == 1 && previous.day == days_in_month(previous.year, previous.month) &&
                                (previous.month == 12 ? date.year == previous.year + 1 && date.month == 1
                                                      : date.year == previous.year && date.month == previous.month + 1);
        ASSERT_TRUE(next_day || next_month) << day;
        ASSERT_EQ(days_from_civil(date), day);
        previous = date;
    }
}

TEST(CivilDate, MonthLengths) {
    EXPECT_EQ(days_in_month(2024, 2), 29u);
    EXPECT_EQ(days_in_month(2023, 2), 28u);
    EXPECT_EQ(days_in_month(2000, 2), 29u);
    EXPECT_EQ(days_in_month(2100, 2), 28u);
    EXPECT_EQ(days_in_month(2023, 4), 30u);
    EXPECT_EQ(days_in_month(2023, 12), 31u);
}

}  // namespace civil_date_test
}  // namespace tarvex::model
