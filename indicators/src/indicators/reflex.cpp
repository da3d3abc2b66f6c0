// Reflex: the mean departure of the smoothed price from the straight line through the ends of
// its last n + 1 values, over its decaying root mean square.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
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
        if (!std::isfinite(input.price)) return std::nullopt;
        const auto f = state.smooth(input.price);
        if (!f) return std::nullopt;
        const std::span<const double> v = *f;
        const uint64_t n = state.n;
        const double slope = (v[n] - v[0]) / static_cast<double>(n);
        double sum = 0.0;
        for (uint64_t i = 1; i <= n; ++i) sum = sum + ((v[0] + slope * static_cast<double>(i)) - v[i]);
        return only_finite(state.normalise(sum));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(state.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Reflex)
