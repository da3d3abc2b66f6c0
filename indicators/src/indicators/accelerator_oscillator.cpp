// AcceleratorOscillator: the awesome oscillator minus its simple mean over g values.
#include "kind.hpp"
#include "tarvex/indicators/awesome_oscillator_state.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/sma_kernel.hpp"

namespace tarvex::indicators {

class AcceleratorOscillator final : public Indicator {
public:
    using Params = ParamList<Whole, Whole, Whole>;  // fast f, slow s, signal g
    AwesomeOscillatorState awesome;
    SmaState signal;

    // The awesome oscillator's rules and texts come first, then the signal's period rule.
    static std::expected<AcceleratorOscillator, IndicatorError> create(uint64_t f, uint64_t s, uint64_t g) {
        auto awesome = AwesomeOscillatorState::create(f, s);
        if (!awesome) return std::unexpected(awesome.error());
        auto signal = SmaState::create(g);
        if (!signal) return std::unexpected(signal.error());
        AcceleratorOscillator ac;
        ac.awesome = std::move(*awesome);
        ac.signal = std::move(*signal);
        return ac;
    }

    // An input without a candle changes nothing.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const auto ao = awesome_update(awesome, *input.candle);
        if (!ao) return std::nullopt;
        const auto mean = sma_update(signal, *ao);
        if (!mean) return std::nullopt;
        return only_finite(*ao - *mean);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(awesome.slow.n + signal.n - 1); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(AcceleratorOscillator)
