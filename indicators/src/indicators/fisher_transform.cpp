// FisherTransform: the Fisher transform of the price's smoothed position in its n-price range,
// with half of the previous value fed back.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/fisher.hpp"
#include "tarvex/indicators/smma_state.hpp"
#include "tarvex/indicators/window_extremes.hpp"

namespace tarvex::indicators {

class FisherTransform final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period n
    // The shared constructor's state: `value` holds the last transform, `window` the last n prices
    // and `sum` the smoothed position.
    SmmaState state;

    static std::expected<FisherTransform, IndicatorError> create(uint64_t n) {
        auto state = SmmaState::create(n);
        if (!state) return std::unexpected(state.error());
        FisherTransform ft;
        ft.state = std::move(*state);
        return ft;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double p = input.price;
        if (!std::isfinite(p)) return std::nullopt;
        state.window.push_evicting(p);
        if (!state.window.full()) return std::nullopt;
        const double hh = highest(state.window);  // a NaN value is passed over
        const double ll = lowest(state.window);
        const double raw = hh - ll > 0.0 ? ((p - ll) / (hh - ll)) * 2.0 - 1.0 : 0.0;
        const double v = clamp_to_fisher_range(std::fma(0.33, raw, 0.67 * state.sum));
        state.sum = v;
        const double feedback = state.value ? 0.5 * *state.value : 0.0;
        const double fish = fisher_transform(v) + feedback;
        state.value = fish;
        return only_finite(fish);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(state.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(FisherTransform)
