// AtrBands: the close itself with bands a multiple of the average true range away.
#include "kind.hpp"
#include "tarvex/indicators/atr_stop.hpp"
#include "tarvex/indicators/finite_levels.hpp"

namespace tarvex::indicators {

class AtrBands final : public Indicator {
public:
    using Params = ParamList<Whole, Real>;  // period, mult
    NamedOutputs<3> latest{{"upper", "middle", "lower"}};
    AtrCore atr;
    double mult = 0.0;

    static std::expected<AtrBands, IndicatorError> create(uint64_t n, double mult) {
        auto atr = atr_core_after_multipliers({mult}, n);
        if (!atr) return std::unexpected(atr.error());
        AtrBands kind;
        kind.atr = *atr;
        kind.mult = mult;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        latest.clear();
        const auto range = atr_of_candle(atr, input);
        if (!range) return std::nullopt;
        const Candle& c = *input.candle;
        const double w = *range * mult;
        return publish_if_finite(latest, {c.close + w, c.close, c.close - w});
    }
    IndicatorOutputs outputs() const override { return latest.view(); }
    size_t warmup() const override { return slots::window_warmup(atr.period); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(AtrBands)
