// ChandelierExit: a long stop a multiple of the average true range below the highest high of the
// last n candles, and a short stop as far above the lowest low.
#include "kind.hpp"
#include "tarvex/indicators/atr_stop.hpp"
#include "tarvex/indicators/finite_levels.hpp"

namespace tarvex::indicators {

class ChandelierExit final : public Indicator {
public:
    using Params = ParamList<Whole, Real>;  // period, multiplier
    ChandelierStage stage;
    NamedOutputs<2> latest{{"long_stop", "short_stop"}};

    static std::expected<ChandelierExit, IndicatorError> create(uint64_t n, double multiplier) {
        auto stage = ChandelierStage::create(n, multiplier);
        if (!stage) return std::unexpected(stage.error());
        ChandelierExit kind;
        kind.stage = std::move(*stage);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        latest.clear();
        const auto stops = stage.step(input);
        if (!stops) return std::nullopt;
        return publish_if_finite(latest, {stops->high_stop, stops->low_stop});
    }
    IndicatorOutputs outputs() const override { return latest.view(); }
    size_t warmup() const override { return slots::window_warmup(stage.atr.period); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(ChandelierExit)
