// Adx: the average directional index with the two directional indicators; the value is +DI, the
// first of its outputs.
#include "kind.hpp"
#include "tarvex/indicators/directional_movement.hpp"
#include "tarvex/indicators/named_outputs.hpp"

namespace tarvex::indicators {

// Passes candles through a directional-movement state and publishes its three readings together,
// returning the first as the value. An input without a candle does not touch that state, but it
// does empty the outputs.
class Adx final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    AdxState state;
    NamedOutputs<3> published{{"plus_di", "minus_di", "adx"}};

    static std::expected<Adx, IndicatorError> create(uint64_t n) {
        auto state = AdxState::create(n);
        if (!state) return std::unexpected(state.error());
        Adx adx;
        adx.state = std::move(*state);
        return adx;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        // Clearing comes before every early return, so outputs() cannot show readings from an
        // earlier candle beside an absent value.
        published.clear();
        if (!input.candle) return std::nullopt;
        const auto reading = adx_update(state, *input.candle);
        // One non-finite reading withholds all three, which keeps the value and the outputs
        // present or absent together.
        if (!reading || !std::isfinite(reading->plus_di) || !std::isfinite(reading->minus_di) ||
            !std::isfinite(reading->adx))
            return std::nullopt;
        published.publish({reading->plus_di, reading->minus_di, reading->adx});
        return reading->plus_di;
    }
    IndicatorOutputs outputs() const override { return published.view(); }
    size_t warmup() const override { return static_cast<size_t>(2 * state.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Adx)
