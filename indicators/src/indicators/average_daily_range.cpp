// AverageDailyRange: the mean high-low range of the last n completed local days.
#include "kind.hpp"
#include "tarvex/indicators/day_key.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"

#include <limits>

namespace tarvex::indicators {

class AverageDailyRange final : public Indicator {
public:
    using Params = ParamList<Whole, Signed32>;  // days, UTC offset in minutes
    std::optional<int64_t> current_day;
    Ring<double> day_ranges;  // at most n after each step; room for one more while a day closes
    uint64_t n = 0;
    double day_high = -std::numeric_limits<double>::infinity();
    double day_low = std::numeric_limits<double>::infinity();
    double range_sum = 0.0;  // added to and subtracted from only, never formed anew
    int32_t utc_offset_minutes = 0;

    static std::expected<AverageDailyRange, IndicatorError> create(uint64_t n, int32_t utc_offset_minutes) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        AverageDailyRange adr;
        adr.day_ranges = Ring<double>(n + 1);
        adr.n = n;
        adr.utc_offset_minutes = utc_offset_minutes;
        return adr;
    }

    // The day in progress never counts; a candle of another day, later or earlier, closes it.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        const int64_t day = calendar_day_key(c.timestamp, utc_offset_minutes);
        if (current_day && *current_day == day) {
            if (c.high > day_high) day_high = c.high;
            if (c.low < day_low) day_low = c.low;
        } else {
            if (current_day) {
                const double range = day_high - day_low;
                day_ranges.push(range);
                range_sum += range;
                if (day_ranges.size() > n) range_sum -= day_ranges.pop();
            }
            current_day = day;
            day_high = c.high;
            day_low = c.low;
        }
        if (day_ranges.empty()) return std::nullopt;
        return only_finite(range_sum / static_cast<double>(day_ranges.size()));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(AverageDailyRange)
