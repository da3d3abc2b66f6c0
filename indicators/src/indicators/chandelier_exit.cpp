// ChandelierExit: a long stop a multiple of the average true range below the highest high of the
// last n candles, and a short stop as far above the lowest low.
#include "kind.hpp"
#include "tarvex/indicators/atr_stop.hpp"
#include "tarvex/indicators/finite_levels.hpp"
#include "tarvex/indicators/window_extremes.hpp"

namespace tarvex::indicators {

class ChandelierExit final : public Indicator {
public:
    using Params = ParamList<Whole, Real>;  // period, multiplier
    AtrCore atr;
    HighLowWindow extremes;
    double multiplier = 0.0;
    NamedOutputs<2> latest{{"long_stop", "short_stop"}};

    static std::expected<ChandelierExit, IndicatorError> create(uint64_t n, double multiplier) {
        auto atr = atr_core_after_multipliers({multiplier}, n);
        if (!atr) return std::unexpected(atr.error());
        ChandelierExit kind;
        kind.atr = *atr;
        kind.extremes = *HighLowWindow::create(n);
        kind.multiplier = multiplier;
        return kind;
    }

    // The windows advance on every candle, also while the average warms up.
    std::optional<double> update(const IndicatorInput& input) override {
        latest.clear();
        const auto range = atr_of_candle(atr, input);
        if (!input.candle) return std::nullopt;
        extremes.push(input.candle->high, input.candle->low);
        if (!range || !extremes.full()) return std::nullopt;
        const double d = *range * multiplier;
        return publish_if_finite(latest, {extremes.highest_high() - d, extremes.lowest_low() + d});
    }
    IndicatorOutputs outputs() const override { return latest.view(); }
    size_t warmup() const override { return slots::window_warmup(atr.period); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(ChandelierExit)
