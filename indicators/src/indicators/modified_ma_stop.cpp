// ModifiedMaStop: Wilder's modified moving average of the close as the stop, which tightens only
// towards price while the trend lasts and flips when a close crosses it.
#include "kind.hpp"
#include "tarvex/indicators/finite_levels.hpp"
#include "tarvex/indicators/flipping_stop.hpp"
#include "tarvex/indicators/smma_state.hpp"

namespace tarvex::indicators {

class ModifiedMaStop final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    SmmaState average;
    FlippingStop trail;
    NamedOutputs<2> latest{{"value", "direction"}};

    static std::expected<ModifiedMaStop, IndicatorError> create(uint64_t n) {
        auto average = SmmaState::create(n);
        if (!average) return std::unexpected(average.error());
        ModifiedMaStop kind;
        kind.average = std::move(*average);
        kind.average.sum = -0.0;  // the seed sum starts from -0.0, so seed closes of -0.0 average -0.0
        return kind;
    }

    // A close that is not finite is skipped entirely; the first stop takes the close's side.
    std::optional<double> update(const IndicatorInput& input) override {
        latest.clear();
        if (!input.candle) return std::nullopt;
        const double c = input.candle->close;
        const auto m = smma_update(average, c);
        if (!m) return std::nullopt;
        if (!trail.started()) trail.start(c >= *m ? 1.0 : -1.0, *m);
        else trail.step(c, *m, *m);
        return publish_if_finite(latest, {trail.stop, trail.direction});
    }
    IndicatorOutputs outputs() const override { return latest.view(); }
    size_t warmup() const override { return slots::window_warmup(average.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(ModifiedMaStop)
