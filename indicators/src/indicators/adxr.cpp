// Adxr: the average directional index rating, the mean of the newest ADX and the ADX of n - 1
// candles before.
#include "kind.hpp"
#include "tarvex/indicators/directional_movement.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

class Adxr final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    AdxState state;
    Ring<double> adx_values;  // the latest n, oldest first

    static std::expected<Adxr, IndicatorError> create(uint64_t n) {
        auto state = AdxState::create(n);
        if (!state) return std::unexpected(state.error());
        Adxr adxr;
        adxr.state = std::move(*state);
        adxr.adx_values = Ring<double>(n);
        return adxr;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const auto reading = adx_update(state, *input.candle);
        if (!reading) return std::nullopt;
        adx_values.push_evicting(reading->adx);
        if (!adx_values.full()) return std::nullopt;
        return only_finite(midpoint(reading->adx, adx_values.front()));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(3 * state.n - 1); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Adxr)
