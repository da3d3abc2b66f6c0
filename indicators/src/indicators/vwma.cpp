// Vwma: the volume-weighted mean of the closes of the last n candles.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/vwma_kernel.hpp"

namespace tarvex::indicators {

class Vwma final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    VwmaState state;

    static std::expected<Vwma, IndicatorError> create(uint64_t n) {
        auto state = VwmaState::create(n);
        if (!state) return std::unexpected(state.error());
        Vwma vwma;
        vwma.state = std::move(*state);
        return vwma;
    }

    // An input without a candle changes nothing.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        return only_finite(vwma_update(state, input.candle->close, input.candle->volume));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(state.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Vwma)
