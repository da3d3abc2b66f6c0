// AroonOscillator: Aroon up less Aroon down, -100 to 100.
#include "kind.hpp"
#include "tarvex/indicators/aroon_kernel.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Hands each candle to the shared Aroon kernel and reduces its two readings to one signed number.
// The state built in create holds the period as well as the history, so warmup reads it from
// there.
class AroonOscillator final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    AroonState state;

    static std::expected<AroonOscillator, IndicatorError> create(uint64_t n) {
        auto state = AroonState::create(n);
        if (!state) return std::unexpected(state.error());
        AroonOscillator oscillator;
        oscillator.state = std::move(*state);
        return oscillator;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const auto reading = aroon_update(state, *input.candle);
        if (!reading) return std::nullopt;
        // One test on the difference covers both readings, because an infinite or NaN operand
        // can't give a finite result. Up 100 and down 25 give 75; swapped, they give -75.
        return only_finite(reading->up - reading->down);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(state.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(AroonOscillator)
