// Trendflex: the mean departure of the newest smoothed price from the n before it, over its
// decaying root mean square.
#include <span>

#include "kind.hpp"
#include "tarvex/indicators/flex_state.hpp"

namespace tarvex::indicators {

class Trendflex final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period n
    FlexState state;

    static std::expected<Trendflex, IndicatorError> create(uint64_t n) {
        auto state = FlexState::create(n);
        if (!state) return std::unexpected(state.error());
        Trendflex t;
        t.state = std::move(*state);
        return t;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        return state.step(input.price, &Trendflex::departures);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(state.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }

    // The newest value against each earlier one, i ascending from +0.0.
    static double departures(std::span<const double> f, uint64_t n) {
        double sum = 0.0;
        for (uint64_t i = 1; i <= n; ++i) sum = sum + (f[0] - f[i]);
        return sum;
    }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Trendflex)
