// Kvo: the Klinger volume oscillator, the fast less the slow exponential average of the volume
// force.
#include "kind.hpp"
#include "tarvex/indicators/ema_stage.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Turns each candle after the first into a signed volume force and returns the difference of two
// exponential averages of it. The sign follows the trend of the summed high, low and close, while
// the size depends on the candle's range against the range accumulated in the current trend. The
// previous range and sum must be stored on each candle, because the next one is measured against
// them.
class Kvo final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // fast, slow
    std::optional<double> prev_dm;
    EmaStage fast_average;
    EmaStage slow_average;
    uint64_t fast = 0;
    uint64_t slow = 0;
    double prev_hlc = 0.0;
    double cm = 0.0;
    int8_t trend = 0;  // 0 until the first move

    static std::expected<Kvo, IndicatorError> create(uint64_t fast, uint64_t slow) {
        if (fast == 0 || slow == 0) return std::unexpected(IndicatorError::zero_period());
        if (fast >= slow) return std::unexpected(IndicatorError::invalid_period("KVO needs fast < slow"));
        // As fast is below slow, this one limit bounds both periods.
        if (slow > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        Kvo kvo;
        kvo.fast_average = EmaStage::with_period(fast);
        kvo.slow_average = EmaStage::with_period(slow);
        kvo.fast = fast;
        kvo.slow = slow;
        return kvo;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        // The sum is only compared with the previous one, so it needs no division by three.
        const double hlc = c.close + (c.low + c.high);
        const double dm = c.high - c.low;
        if (!prev_dm) {
            prev_dm = dm;
            prev_hlc = hlc;
            return std::nullopt;
        }
        // An unchanged sum keeps the old trend, which stays 0 until the first move.
        const int8_t new_trend = hlc > prev_hlc ? 1 : hlc < prev_hlc ? -1 : trend;
        // A turn restarts the total from the last two ranges. Ranges 2, 3, 4 in a rise give 5,
        // then 9; a fall with range 1 restarts at 4 + 1 = 5.
        cm = (trend != 0 && trend == new_trend) ? cm + dm : *prev_dm + dm;
        trend = new_trend;
        double force = 0.0;
        // The guard avoids dividing by a zero total. With dm 3, cm 5, volume 10 and a rising trend
        // the force is 0.8 * 10 * 100 = 800.
        if (cm != 0.0) force = std::fabs(((dm / cm) - 1.0) * 2.0) * c.volume * static_cast<double>(trend) * 100.0;
        prev_dm = dm;
        prev_hlc = hlc;
        if (!std::isfinite(force)) return std::nullopt;
        ema_update(fast_average, force);
        if (!ema_update(slow_average, force)) return std::nullopt;
        return only_finite(fast_average.value - slow_average.value);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    // The extra candle is the first one, which yields no force.
    size_t warmup() const override { return static_cast<size_t>(slow) + 1; }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Kvo)
