// AwesomeOscillatorHistogram: the change of the awesome oscillator over g steps.
#include "kind.hpp"
#include "tarvex/indicators/awesome_oscillator_state.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

// Feeds candles to the awesome oscillator state and queues its values, returning the newest less
// the one g steps earlier. Nothing is queued until the oscillator yields a value, so the lag
// counts oscillator values rather than inputs.
class AwesomeOscillatorHistogram final : public Indicator {
public:
    using Params = ParamList<Whole, Whole, Whole>;  // fast f, slow s, lag g
    AwesomeOscillatorState awesome;
    Ring<double> values;  // the last awesome values, room for g + 1
    uint64_t g = 0;

    static std::expected<AwesomeOscillatorHistogram, IndicatorError> create(uint64_t f, uint64_t s, uint64_t g) {
        if (f == 0 || s == 0 || g == 0) return std::unexpected(IndicatorError::zero_period());
        if (f >= s)
            return std::unexpected(
                IndicatorError::invalid_period("AwesomeOscillatorHistogram fast must be strictly less than slow"));
        auto awesome = AwesomeOscillatorState::create(f, s);
        if (!awesome) return std::unexpected(awesome.error());
        AwesomeOscillatorHistogram histogram;
        histogram.awesome = std::move(*awesome);
        // A lag of g spans g + 1 values, counting both ends.
        histogram.values = Ring<double>(g + 1);
        histogram.g = g;
        return histogram;
    }

    // An input without a candle changes nothing.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const auto ao = awesome_update(awesome, *input.candle);
        if (!ao) return std::nullopt;
        values.push(*ao);
        if (!values.full()) return std::nullopt;
        // The pop both reads the oldest value and frees its slot, so the next push fills the ring
        // again. With g = 2, the values 1, 4, 6 return 5 and leave 4, 6.
        return only_finite(*ao - values.pop());
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    // The g further values come after the slow mean has filled: s = 34 and g = 5 give 39.
    size_t warmup() const override { return static_cast<size_t>(awesome.slow.n + g); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(AwesomeOscillatorHistogram)
