// SessionHighLow: the high and low of the current trading day, in a market offset from UTC by a
// whole number of minutes.
#include <limits>

#include "kind.hpp"
#include "tarvex/indicators/calendar.hpp"
#include "tarvex/indicators/finite_levels.hpp"

namespace tarvex::indicators {

// Widens a running high and low with each candle of the same local day and starts both afresh when
// the day number changes. The day is judged from the candle's own timestamp, so a day without
// candles needs no handling.
class SessionHighLow final : public Indicator {
public:
    using Params = ParamList<Signed32>;  // offset_minutes
    std::optional<int64_t> day;          // the current trading day's number
    double day_high = -std::numeric_limits<double>::infinity();
    double day_low = std::numeric_limits<double>::infinity();
    int32_t offset_minutes = 0;
    NamedOutputs<2> fields{{"high", "low"}};

    static std::expected<SessionHighLow, IndicatorError> create(int32_t offset_minutes) {
        SessionHighLow kind;
        kind.offset_minutes = offset_minutes;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        // Cleared first, so that an update without a candle leaves no earlier levels in outputs().
        fields.clear();
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        const int64_t today = day_number(local_seconds(c.timestamp, offset_minutes));
        // An empty day equals no number, so the first candle takes the other branch and sets both
        // levels.
        if (day == today) {
            if (c.high > day_high) day_high = c.high;
            if (c.low < day_low) day_low = c.low;
        } else {
            // The new day's levels are replaced, not compared: after a high of 12 yesterday, a
            // first candle with high 9 gives 9.
            day = today;
            day_high = c.high;
            day_low = c.low;
        }
        return publish_if_finite(fields, {day_high, day_low});
    }
    IndicatorOutputs outputs() const override { return fields.view(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(SessionHighLow)
