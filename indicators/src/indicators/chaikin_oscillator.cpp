// ChaikinOscillator: the fast less the slow exponential average of the accumulation/distribution
// line.
#include "kind.hpp"
#include "tarvex/indicators/ema_stage.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/money_flow.hpp"

namespace tarvex::indicators {

// Each candle's money-flow volume is added to a running total, and that total, not the price,
// feeds two exponential averages of different length. A reading is their difference and appears
// once the slow average has a value. Updates must arrive in candle order, since the total and both
// averages carry over from one update to the next.
class ChaikinOscillator final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // fast, slow
    uint64_t fast = 0;
    uint64_t slow = 0;
    double ad = 0.0;
    EmaStage fast_average;
    EmaStage slow_average;

    static std::expected<ChaikinOscillator, IndicatorError> create(uint64_t fast, uint64_t slow) {
        if (fast == 0 || slow == 0) return std::unexpected(IndicatorError::zero_period());
        // Zero periods have been turned away above, so they get their own error. Equal lengths are
        // refused too, because two identical averages would always differ by 0.
        if (fast >= slow) return std::unexpected(IndicatorError::invalid_period("Chaikin Oscillator needs fast < slow"));
        if (fast > MAX_PERIOD || slow > MAX_PERIOD)
            return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        ChaikinOscillator co;
        co.fast = fast;
        co.slow = slow;
        co.fast_average = EmaStage::with_period(fast);
        co.slow_average = EmaStage::with_period(slow);
        return co;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        ad += money_flow_volume(*input.candle);
        // Stops a total that is not finite before it enters either average. Such a total cannot
        // become finite again by adding more terms, so no later update gives a reading.
        if (!std::isfinite(ad)) return std::nullopt;
        // The result is ignored on purpose: the fast average must see every total from the first
        // candle on, and being shorter it does not hold back the reading. Only the slow one
        // decides that below.
        ema_update(fast_average, ad);
        if (!ema_update(slow_average, ad)) return std::nullopt;
        return only_finite(fast_average.value - slow_average.value);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::slow_length_warmup(slow); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(ChaikinOscillator)
