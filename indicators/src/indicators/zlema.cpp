// Zlema: the exponential average of the de-lagged price 2x - p_lag, lag = floor((n - 1) / 2).
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/zlema_kernel.hpp"

namespace tarvex::indicators {

class Zlema final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    ZlemaState state;

    static std::expected<Zlema, IndicatorError> create(uint64_t n) {
        auto state = ZlemaState::create(n);
        if (!state) return std::unexpected(state.error());
        Zlema zlema;
        zlema.state = std::move(*state);
        return zlema;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        // The state has already taken the price when only_finite looks at the result, so a
        // withheld answer does not undo the step.
        return only_finite(zlema_update(state, input.price));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    // The state reports its own warm-up because the lag plays a part beside the period: with n = 5
    // the lag is floor(4 / 2) = 2, and the first de-lagged price needs a price from two steps
    // before.
    size_t warmup() const override { return static_cast<size_t>(state.warmup()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Zlema)
