// RviVolatility: the relative volatility index of the price, 0 to 100.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/rvi_kernel.hpp"

namespace tarvex::indicators {

// Holds the kernel's state and nothing else: create takes the period's validation from
// RviVolatilityState::create, and update advances the state through rvi_volatility_update and
// keeps back a result that is not finite.
class RviVolatility final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    RviVolatilityState state;

    static std::expected<RviVolatility, IndicatorError> create(uint64_t n) {
        auto state = RviVolatilityState::create(n);
        if (!state) return std::unexpected(state.error());
        RviVolatility rvi;
        rvi.state = std::move(*state);
        return rvi;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        return only_finite(rvi_volatility_update(state, input.price));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    // Two spans of n that share one price: a period of 10 gives 19. The formula needs n to be at
    // least 1.
    size_t warmup() const override { return static_cast<size_t>(2 * state.n - 1); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(RviVolatility)
