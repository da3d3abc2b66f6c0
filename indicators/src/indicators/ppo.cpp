// Ppo: the percentage price oscillator, 100 * (fast - slow) / slow of two exponential averages.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ppo_state.hpp"

namespace tarvex::indicators {

// Passes each finite price to the shared oscillator state and returns its value once there is one.
// The parameter rules and the averages both live in PpoState.
class Ppo final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // fast f, slow s
    PpoState state;

    static std::expected<Ppo, IndicatorError> create(uint64_t f, uint64_t s) {
        auto state = PpoState::create(f, s);
        if (!state) return std::unexpected(state.error());
        Ppo ppo;
        ppo.state = *state;
        return ppo;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        // Returning before the state is touched matters because an exponential average would carry
        // a NaN into its later values.
        if (!std::isfinite(input.price)) return std::nullopt;
        return only_finite(ppo_update(state, input.price));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    // Only the slow period counts here; the fast one plays no part in the warmup.
    size_t warmup() const override { return static_cast<size_t>(state.slow.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Ppo)
