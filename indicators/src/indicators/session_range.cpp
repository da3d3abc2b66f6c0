// SessionRange: the ranges of the current trading day's three eight-hour sessions ("asia" from
// 0:00, "eu" from 8:00, "us" from 16:00), in a market offset from UTC by whole minutes.
#include <array>

#include <limits>

#include "kind.hpp"
#include "tarvex/indicators/calendar.hpp"
#include "tarvex/indicators/finite_levels.hpp"

namespace tarvex::indicators {

class SessionRange final : public Indicator {
public:
    using Params = ParamList<Signed32>;  // offset_minutes
    struct Extremes {
        double high = -std::numeric_limits<double>::infinity();
        double low = std::numeric_limits<double>::infinity();
    };
    std::optional<int64_t> day;          // the current trading day's number
    std::array<Extremes, 3> sessions{};
    int32_t offset_minutes = 0;
    NamedOutputs<3> fields{{"asia", "eu", "us"}};

    static constexpr int64_t SECONDS_PER_SESSION = 8 * 3'600;

    static std::expected<SessionRange, IndicatorError> create(int32_t offset_minutes) {
        SessionRange kind;
        kind.offset_minutes = offset_minutes;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        fields.clear();
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        const int64_t seconds = local_seconds(c.timestamp, offset_minutes);
        const int64_t today = day_number(seconds);
        if (day != today) {
            day = today;
            sessions = {};
        }
        // The whole hour of the day, divided by eight: 0 to 2.
        const int64_t hour = (seconds - SECONDS_PER_DAY * today) / 3'600;
        Extremes& session = sessions[static_cast<size_t>(hour / 8)];
        if (c.high > session.high) session.high = c.high;
        if (c.low < session.low) session.low = c.low;
        // A session without candles yet today has range 0.0.
        std::array<double, 3> ranges{};
        for (size_t i = 0; i < ranges.size(); ++i)
            ranges[i] = sessions[i].high >= sessions[i].low ? sessions[i].high - sessions[i].low : 0.0;
        return publish_if_finite(fields, ranges);
    }
    IndicatorOutputs outputs() const override { return fields.view(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(SessionRange)
