// TurnOfMonth: the mean daily return of the close over the first start_days and the last
// end_days days of each month, over the whole history fed.
#include "kind.hpp"
#include "tarvex/indicators/calendar.hpp"
#include "tarvex/indicators/day_key.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class TurnOfMonth final : public Indicator {
public:
    using Params = ParamList<Whole32, Whole32, Signed32>;  // start_days, end_days, UTC offset in minutes
    std::optional<int64_t> day;  // the local day number of the current date
    std::optional<double> day_before_close;
    double day_close = 0.0;  // the latest close of the current date
    double sum = 0.0;
    uint64_t count = 0;
    uint32_t start_days = 0;
    uint32_t end_days = 0;
    int32_t utc_offset_minutes = 0;

    static std::expected<TurnOfMonth, IndicatorError> create(uint32_t start_days, uint32_t end_days,
                                                             int32_t utc_offset_minutes) {
        if (start_days == 0 && end_days == 0) return std::unexpected(IndicatorError::zero_period());
        TurnOfMonth kind;
        kind.start_days = start_days;
        kind.end_days = end_days;
        kind.utc_offset_minutes = utc_offset_minutes;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const double c = input.candle->close;
        const int64_t today = calendar_day_key(input.candle->timestamp, utc_offset_minutes);
        if (day && *day != today) close_day(*day);
        day = today;
        day_close = c;
        if (count == 0) return std::nullopt;
        return only_finite(sum / static_cast<double>(count));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }

private:
    // The date ends: its return from the day before counts when it is one of the month's first
    // or last days.
    void close_day(int64_t closed) {
        if (day_before_close) {
            const double r = *day_before_close == 0.0 ? 0.0 : day_close / *day_before_close - 1.0;
            const CivilDate date = civil_from_days(closed);
            const uint32_t length = days_in_month(date.year, date.month);
            const uint32_t last_days_after = end_days > length ? 0 : length - end_days;
            if (date.day <= start_days || date.day > last_days_after) {
                sum += r;
                ++count;
            }
        }
        day_before_close = day_close;
    }
};

}  // namespace tarvex::indicators

TARVEX_KIND(TurnOfMonth)
