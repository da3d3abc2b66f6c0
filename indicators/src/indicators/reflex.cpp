// Reflex: the mean departure of the smoothed price from the straight line through the ends of
// its last n + 1 values, over its decaying root mean square.
#include <span>

#include "kind.hpp"
#include "tarvex/indicators/flex_state.hpp"

namespace tarvex::indicators {

class Reflex final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period n
    FlexState state;

    static std::expected<Reflex, IndicatorError> create(uint64_t n) {
        auto state = FlexState::create(n);
        if (!state) return std::unexpected(state.error());
        Reflex r;
        r.state = std::move(*state);
        return r;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        return state.step(input.price, &Reflex::departures);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(state.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }

    // Each earlier value against the line from Fn to F0, i ascending from +0.0.
    static double departures(std::span<const double> f, uint64_t n) {
        const double slope = (f[n] - f[0]) / static_cast<double>(n);
        double sum = 0.0;
        for (uint64_t i = 1; i <= n; ++i) sum = sum + ((f[0] + slope * static_cast<double>(i)) - f[i]);
        return sum;
    }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Reflex)
