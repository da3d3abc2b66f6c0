// Smma: the smoothed (Wilder) average of the prices, seeded with the mean of the first n.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/smma_state.hpp"

namespace tarvex::indicators {

class Smma final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    SmmaState state;

    static std::expected<Smma, IndicatorError> create(uint64_t n) {
        auto state = SmmaState::create(n);
        if (!state) return std::unexpected(state.error());
        Smma smma;
        smma.state = std::move(*state);
        return smma;
    }

    // A value that overflows stays in the state but is not reported.
    std::optional<double> update(const IndicatorInput& input) override {
        return only_finite(smma_update(state, input.price));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(state.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Smma)
