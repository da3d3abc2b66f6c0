// DonchianStop: the bare channel as a pair of stops, the lowest low of the last n candles for a
// long position and the highest high for a short one.
#include "kind.hpp"
#include "tarvex/indicators/finite_levels.hpp"
#include "tarvex/indicators/window_extremes.hpp"

namespace tarvex::indicators {

class DonchianStop final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    NamedOutputs<2> latest{{"stop_long", "stop_short"}};
    HighLowWindow extremes;
    uint64_t period = 0;

    static std::expected<DonchianStop, IndicatorError> create(uint64_t n) {
        auto extremes = HighLowWindow::create(n);
        if (!extremes) return std::unexpected(extremes.error());
        DonchianStop kind;
        kind.extremes = std::move(*extremes);
        kind.period = n;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        latest.clear();
        if (!input.candle) return std::nullopt;
        extremes.push(input.candle->high, input.candle->low);
        if (!extremes.full()) return std::nullopt;
        return publish_if_finite(latest, {extremes.lowest_low(), extremes.highest_high()});
    }
    IndicatorOutputs outputs() const override { return latest.view(); }
    size_t warmup() const override { return slots::window_warmup(period); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(DonchianStop)
