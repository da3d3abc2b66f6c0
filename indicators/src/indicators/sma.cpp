// Sma: the arithmetic mean of the last n prices.
#include "kind.hpp"
#include "tarvex/indicators/sma_kernel.hpp"

namespace tarvex::indicators {

// Wraps the shared moving-average state: create lets that state accept or reject the period, and
// update passes it each price and reports the mean it returns.
class Sma final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    SmaState state;

    static std::expected<Sma, IndicatorError> create(uint64_t n) {
        auto state = SmaState::create(n);
        if (!state) return std::unexpected(state.error());
        Sma sma;
        sma.state = std::move(*state);
        return sma;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const auto mean = sma_update(state, input.price);
        // The price is handed over without a test here; this check covers only the result, so a
        // missing, infinite or NaN mean is reported as no value.
        if (mean && std::isfinite(*mean)) return *mean;
        return std::nullopt;
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(state.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Sma)
