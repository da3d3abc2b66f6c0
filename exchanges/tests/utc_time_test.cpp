// The UTC date code against texts made independently of it: Python's datetime for the years it
// knows (1 to 9999), GNU date for year 0 and before.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "tarvex/exchanges/utc_time.hpp"

namespace tarvex::exchanges {
namespace utc_time_test {

struct Case {
    int64_t unix_ms;
    std::string_view text;
};

// python3 -c "import datetime as d; t = d.datetime(1970,1,1) + d.timedelta(milliseconds=MS);
//             print(t.strftime('%Y-%m-%dT%H:%M:%S.') + '%03d' % (t.microsecond // 1000))"
// date -u -d @SECONDS +%Y-%m-%dT%H:%M:%S   (years 0 and -1)
constexpr Case cases[] = {
    {0, "1970-01-01T00:00:00.000Z"},
    {-1, "1969-12-31T23:59:59.999Z"},
    {1'709'622'489'012, "2024-03-05T07:08:09.012Z"},
    {1'709'164'800'000, "2024-02-29T00:00:00.000Z"},        // a leap day
    {1'709'251'199'999, "2024-02-29T23:59:59.999Z"},        // the last millisecond of a day
    {951'782'400'000, "2000-02-29T00:00:00.000Z"},          // 2000 divides by 400: a leap year
    {978'307'199'999, "2000-12-31T23:59:59.999Z"},
    {1'072'915'199'999, "2003-12-31T23:59:59.999Z"},
    {4'107'542'399'999, "2100-02-28T23:59:59.999Z"},        // 2100 divides by 100 only: no leap day
    {4'107'542'400'000, "2100-03-01T00:00:00.000Z"},
    {253'402'300'799'999, "9999-12-31T23:59:59.999Z"},      // the last millisecond of the year 9999
    {253'402'300'800'000, "10000-01-01T00:00:00.000Z"},
    {-30'636'617'103'211, "0999-03-01T12:34:56.789Z"},      // a year below one thousand
    {-62'135'596'800'000, "0001-01-01T00:00:00.000Z"},
    {-62'167'219'200'000, "0000-01-01T00:00:00.000Z"},
    {-62'167'219'200'001, "-001-12-31T23:59:59.999Z"},
};

TEST(UtcTime, WritesTheTimestampTextOfEveryCase) {
    for (const Case& c : cases) EXPECT_EQ(utc_timestamp_text(c.unix_ms), c.text) << c.unix_ms;
}

TEST(UtcTime, SplitsTheDateAndTimeOfDay) {
    EXPECT_EQ(utc_date_time(1'709'622'489'012), (UtcDateTime{2024, 3, 5, 7, 8, 9, 12}));
    EXPECT_EQ(utc_date_time(-1), (UtcDateTime{1969, 12, 31, 23, 59, 59, 999}));
    // Every day of a leap year and of a common one follows the one before.
    for (int64_t year_start : {int64_t{1'704'067'200'000}, int64_t{1'735'689'600'000}}) {
        UtcDateTime previous = utc_date_time(year_start - 1);
        for (int day = 0; day < 366; ++day) {
            const UtcDateTime t = utc_date_time(year_start + day * int64_t{86'400'000});
            const bool next_day = t.day == previous.day + 1 && t.month == previous.month;
            const bool next_month = t.day == 1 && (t.month == previous.month + 1 || (t.month == 1 && previous.month == 12));
            EXPECT_TRUE(next_day || next_month) << year_start << " " << day;
            previous = t;
        }
    }
}

TEST(UtcTime, ReadsTheTimeTextsVenuesStampRecordsWith) {
    struct Read {
        std::string_view text;
        std::optional<int64_t> rfc3339;
    };
    // Epoch figures from: python3 -c "import datetime as d; print(int(d.datetime.fromisoformat(T).timestamp() * 1000))"
    // with the fraction cut to three digits first, as the reading truncates it.
    constexpr Read reads[] = {
        {"2023-09-25T07:49:37.708706Z", 1'695'628'177'708},  // six digits, truncated
        {"2019-08-14T20:42:27.265Z", 1'565'815'347'265},
        {"2023-02-09T20:19:35.39625135Z", 1'675'973'975'396},  // eight digits
        {"2023-02-09T20:19:35.999999999Z", 1'675'973'975'999},  // nine: never rounded up
        {"2023-02-09T20:19:35.5Z", 1'675'973'975'500},
        {"2023-02-09T20:19:35Z", 1'675'973'975'000},
        {"2023-02-09t20:19:35.05z", 1'675'973'975'050},
        {"2023-02-10T01:49:35.396+05:30", 1'675'973'975'396},
        {"2023-02-09T15:19:35.396-05:00", 1'675'973'975'396},
        {"1969-12-31T23:59:59.9999Z", -1},
        {"2024-02-29T23:59:59.999Z", 1'709'251'199'999},
        {"2023-02-09T20:19:35.1234567890Z", std::nullopt},  // ten fractional digits
        {"2023-02-09T20:19:35.Z", std::nullopt},
        {"2023-02-09T20:19:35", std::nullopt},  // no zone
        {"2023-02-09T20:19:35.396", std::nullopt},
        {"2023-02-09 20:19:35Z", std::nullopt},
        {"2023-02-29T20:19:35Z", std::nullopt},
        {"2023-02-09T24:00:00Z", std::nullopt},
        {"2023-02-09T20:60:00Z", std::nullopt},
        {"2023-02-09T20:19:60Z", std::nullopt},
        {"2023-02-09T20:19:35+24:00", std::nullopt},
        {"2023-02-09T20:19:35+0530", std::nullopt},
        {"2023-02-09T20:19:35ZZ", std::nullopt},
        {"2023-2-09T20:19:35Z", std::nullopt},
        {"1695628177708", std::nullopt},
        {"", std::nullopt},
    };
    for (const Read& r : reads) EXPECT_EQ(rfc3339_time_ms(r.text), r.rfc3339) << r.text;
    EXPECT_EQ(utc_seconds_time_ms("2024-01-30T16:00:00"), 1'706'630'400'000);
    for (std::string_view other : {"2024-01-30T16:00:00Z", "2024-01-30t16:00:00", "2024-01-30T16:00:00.000"})
        EXPECT_EQ(utc_seconds_time_ms(other), std::nullopt) << other;
}

}  // namespace utc_time_test
}  // namespace tarvex::exchanges
