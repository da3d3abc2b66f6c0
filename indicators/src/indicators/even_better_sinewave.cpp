// EvenBetterSinewave: a one-pole high-pass of the price, super-smoothed, as its three-value mean
// over its three-value root mean square, from -1 to 1.
#include <algorithm>

#include "kind.hpp"
#include "tarvex/indicators/cycle_constants.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/super_smoother.hpp"

namespace tarvex::indicators {

class EvenBetterSinewave final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // duration d, smoothing length l
    SuperSmootherStage smoother;
    double prev_price = 0.0;
    bool has_prev = false;
    double f1 = 0.0;   // the last two smoothed values
    double f2 = 0.0;
    uint8_t smoothed = 0;  // smoothed values so far, counted up to 2
    uint64_t d = 0;
    uint64_t l = 0;
    double alpha1 = 0.0;     // (1 - sin x) / cos x with x = 2 pi / d
    double input_gain = 0.0; // mid(alpha1, 1), formed once
    double hp = 0.0;         // the last high-pass value

    static std::expected<EvenBetterSinewave, IndicatorError> create(uint64_t d, uint64_t l) {
        if (d == 0 || l == 0) return std::unexpected(IndicatorError::zero_period());
        if (l > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        EvenBetterSinewave ebs;
        ebs.smoother = SuperSmootherStage::for_length(l);
        ebs.d = d;
        ebs.l = l;
        const double x = TWO_PI / static_cast<double>(d);
        ebs.alpha1 = (1.0 - std::sin(x)) / std::cos(x);
        ebs.input_gain = midpoint(ebs.alpha1, 1.0);
        return ebs;
    }

    // A high-pass value that overflows stays as hp but reaches neither the smoother nor a value.
    std::optional<double> update(const IndicatorInput& input) override {
        const double p = input.price;
        if (!std::isfinite(p)) return std::nullopt;
        const double h = has_prev ? input_gain * (p - prev_price) + alpha1 * hp : 0.0;
        prev_price = p;
        has_prev = true;
        hp = h;
        if (!std::isfinite(h)) return std::nullopt;
        const double f = super_smoother_step(smoother, h);
        const double old_f1 = f1;
        const double old_f2 = f2;
        f2 = f1;
        f1 = f;
        if (smoothed < 2) {
            ++smoothed;
            return std::nullopt;
        }
        const double wave = (old_f2 + (f + old_f1)) / 3.0;
        const double power = (old_f2 * old_f2 + (f * f + old_f1 * old_f1)) / 3.0;
        if (!(power > 0.0)) return 0.0;
        double value = wave / std::sqrt(power);
        value = std::clamp(value, -1.0, 1.0);
        return only_finite(value);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<3>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(EvenBetterSinewave)
