// Fama: the following adaptive average of Mama, which moves at half of mama's factor.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/mama_state.hpp"

namespace tarvex::indicators {

// Runs the shared Mama step on each finite price and reports only the fama half of the pair it
// returns. All running values live in the one state member.
class Fama final : public Indicator {
public:
    using Params = ParamList<Real, Real>;  // fast limit, slow limit
    MamaState state;

    static std::expected<Fama, IndicatorError> create(double fast_limit, double slow_limit) {
        // The limits are not checked here: an error from the state's own create is passed on
        // unchanged.
        auto state = MamaState::create(fast_limit, slow_limit);
        if (!state) return std::unexpected(state.error());
        Fama f;
        f.state = *state;
        return f;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        // Must come before mama_update, so that a NaN or infinite price leaves the state
        // untouched.
        if (!std::isfinite(input.price)) return std::nullopt;
        const auto pair = mama_update(state, input.price);
        if (!pair) return std::nullopt;
        return only_finite(pair->fama);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<33>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Fama)
