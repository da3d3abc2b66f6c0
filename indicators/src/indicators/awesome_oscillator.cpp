// AwesomeOscillator: a fast minus a slow simple mean of the candle's median price.
#include "kind.hpp"
#include "tarvex/indicators/awesome_oscillator_state.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class AwesomeOscillator final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // fast f, slow s
    AwesomeOscillatorState state;

    static std::expected<AwesomeOscillator, IndicatorError> create(uint64_t f, uint64_t s) {
        auto state = AwesomeOscillatorState::create(f, s);
        if (!state) return std::unexpected(state.error());
        AwesomeOscillator ao;
        ao.state = std::move(*state);
        return ao;
    }

    // An input without a candle changes nothing.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        return only_finite(awesome_update(state, *input.candle));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::slow_length_warmup(state.slow.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(AwesomeOscillator)
