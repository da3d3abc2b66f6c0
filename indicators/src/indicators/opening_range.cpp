// OpeningRange: the high and low of the first n candles since the indicator was built, and how
// far the latest close stands from their midpoint.
#include "kind.hpp"
#include "tarvex/indicators/finite_levels.hpp"
#include "tarvex/indicators/opening_extremes.hpp"

namespace tarvex::indicators {

class OpeningRange final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    OpeningExtremes range;
    double last_close = 0.0;
    NamedOutputs<3> fields{{"high", "low", "breakout_distance"}};

    static std::expected<OpeningRange, IndicatorError> create(uint64_t period) {
        if (auto ok = check_period(period); !ok) return std::unexpected(ok.error());
        OpeningRange kind;
        kind.range.period = period;
        return kind;
    }

    // The range is fixed after n candles; the distance keeps moving with the close.
    std::optional<double> update(const IndicatorInput& input) override {
        fields.clear();
        if (!input.candle) return std::nullopt;
        range.update(*input.candle);
        last_close = input.candle->close;
        const double breakout_distance = last_close - midpoint(range.high, range.low);
        return publish_if_finite(fields, {range.high, range.low, breakout_distance});
    }
    IndicatorOutputs outputs() const override { return fields.view(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(OpeningRange)
