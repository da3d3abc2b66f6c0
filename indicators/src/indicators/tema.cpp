// Tema: the triple exponential average, (e1 * 3 - e2 * 3) + e3 over three chained stages.
#include "kind.hpp"
#include "tarvex/indicators/ema_chain.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Feeds the price of each input, with or without a candle, through the chained state and passes
// the result through only_finite; create hands on the error when the state rejects the period.
class Tema final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    TemaState state;

    static std::expected<Tema, IndicatorError> create(uint64_t n) {
        auto state = TemaState::create(n);
        if (!state) return std::unexpected(state.error());
        Tema tema;
        tema.state = *state;
        return tema;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        return only_finite(tema_update(state, input.price));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    // For n = 5 this is 13, or 5 + 4 + 4, as each later stage shares one input with the stage
    // before. A period of 0 would wrap to a huge count.
    size_t warmup() const override { return static_cast<size_t>(3 * state.n - 2); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Tema)
