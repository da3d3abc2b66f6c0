// OvernightIntradayReturn: the return from the previous local day's last close to the day's first
// open, and from that open to the latest close.
#include "kind.hpp"
#include "tarvex/indicators/day_key.hpp"
#include "tarvex/indicators/named_outputs.hpp"

namespace tarvex::indicators {

// Candles are grouped by local day: the first of each day fixes the overnight return and the day's
// open, and later ones only move the intraday return. The two are published together or not at
// all, and update itself answers the overnight one.
class OvernightIntradayReturn final : public Indicator {
public:
    using Params = ParamList<Signed32>;  // UTC offset in minutes
    std::optional<int64_t> day;          // the local day number of the current date
    // Rewritten by every candle, so it is the previous day's last close only at the moment the day
    // changes.
    std::optional<double> previous_close;
    // Empty throughout the first day, which has no earlier close.
    std::optional<double> overnight;
    double day_open = 0.0;
    int32_t utc_offset_minutes = 0;
    NamedOutputs<2> newest{{"overnight", "intraday"}};

    static std::expected<OvernightIntradayReturn, IndicatorError> create(int32_t utc_offset_minutes) {
        OvernightIntradayReturn kind;
        kind.utc_offset_minutes = utc_offset_minutes;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) {
            // Clearing keeps an earlier input's values from showing in outputs().
            newest.clear();
            return std::nullopt;
        }
        const model::Candle& candle = *input.candle;
        const int64_t today = calendar_day_key(candle.timestamp, utc_offset_minutes);
        if (!day || *day != today) {
            // This must run before previous_close is overwritten below, or the gap would use the
            // new day's own close.
            if (previous_close) overnight = *previous_close == 0.0 ? 0.0 : candle.open / *previous_close - 1.0;
            day_open = candle.open;
            day = today;
        }
        previous_close = candle.close;
        if (!overnight) {
            newest.clear();
            return std::nullopt;
        }
        // Previous close 100, open 102 and latest close 105.06 give overnight 0.02 and intraday
        // 0.03.
        const double intraday = day_open == 0.0 ? 0.0 : candle.close / day_open - 1.0;
        if (!(std::isfinite(*overnight) && std::isfinite(intraday))) {
            newest.clear();
            return std::nullopt;
        }
        newest.publish({*overnight, intraday});
        return *overnight;
    }
    IndicatorOutputs outputs() const override { return newest.view(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(OvernightIntradayReturn)
