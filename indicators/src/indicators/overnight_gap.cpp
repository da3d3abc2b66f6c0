// OvernightGap: today's opening gap, the first open of the trading day against the previous
// day's last close, in a market offset from UTC by whole minutes.
#include "kind.hpp"
#include "tarvex/indicators/calendar.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class OvernightGap final : public Indicator {
public:
    using Params = ParamList<Signed32>;  // offset_minutes
    std::optional<int64_t> day;          // the current trading day's number
    std::optional<double> last_close;
    std::optional<double> gap;
    int32_t offset_minutes = 0;

    static std::expected<OvernightGap, IndicatorError> create(int32_t offset_minutes) {
        OvernightGap kind;
        kind.offset_minutes = offset_minutes;
        return kind;
    }

    // The whole first day answers nothing; every candle of a later day answers that day's gap.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        const int64_t today = day_number(local_seconds(c.timestamp, offset_minutes));
        if (day != today) {
            if (last_close) gap = *last_close == 0.0 ? 0.0 : c.open / *last_close - 1.0;
            day = today;
        }
        last_close = c.close;
        return only_finite(gap);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(OvernightGap)
