// Stc: the Schaff trend cycle, a stochastic of the difference of two exponential averages of the
// price, damped, then a stochastic of that, damped again, 0 to 100.
#include "kind.hpp"
#include "tarvex/indicators/ema_stage.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/window_extremes.hpp"

namespace tarvex::indicators {

class Stc final : public Indicator {
public:
    using Params = ParamList<Whole, Whole, Whole, Real>;  // fast a, slow b, cycle c, factor f
    std::optional<double> first_smoothed;
    std::optional<double> second_smoothed;  // kept unclamped
    Ring<double> differences;  // the last c of fast - slow
    Ring<double> smoothed;     // the last c first-stage values
    EmaStage fast;
    EmaStage slow;
    uint64_t a = 0;
    uint64_t b = 0;
    uint64_t c = 0;
    double factor = 0.0;

    static std::expected<Stc, IndicatorError> create(uint64_t a, uint64_t b, uint64_t c, double f) {
        if (a == 0 || b == 0 || c == 0) return std::unexpected(IndicatorError::zero_period());
        if (a >= b) return std::unexpected(IndicatorError::invalid_period("STC fast period must be strictly less than slow"));
        if (!(f > 0.0 && f <= 1.0))
            return std::unexpected(IndicatorError::invalid_period("STC factor must be a finite value in (0, 1]"));
        for (const uint64_t length : {a, b})
            if (auto ok = check_period(length); !ok) return std::unexpected(ok.error());
        Stc stc;
        stc.differences = Ring<double>(c);
        stc.smoothed = Ring<double>(c);
        stc.fast = EmaStage::with_period(a);
        stc.slow = EmaStage::with_period(b);
        stc.a = a;
        stc.b = b;
        stc.c = c;
        stc.factor = f;
        return stc;
    }

    // The position of the newest value within the window's range, 0 for a flat window.
    static double position(const Ring<double>& window, double newest) {
        const auto [hi, lo] = window_extremes(window);
        return hi > lo ? ((newest - lo) * 100.0) / (hi - lo) : 0.0;
    }
    // The first value of a stage is taken undamped.
    double damp(std::optional<double>& previous, double raw) const {
        previous = previous ? *previous + factor * (raw - *previous) : raw;
        return *previous;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double x = input.price;
        if (!std::isfinite(x)) return std::nullopt;
        const auto f = ema_update(fast, x);
        const auto s = ema_update(slow, x);
        if (!f || !s) return std::nullopt;
        const double m = *f - *s;
        differences.push_evicting(m);
        if (!differences.full()) return std::nullopt;
        const double pf = damp(first_smoothed, position(differences, m));
        smoothed.push_evicting(pf);
        if (!smoothed.full()) return std::nullopt;
        double st = damp(second_smoothed, position(smoothed, pf));
        if (st < 0.0) st = 0.0;
        if (st > 100.0) st = 100.0;
        return only_finite(st);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(b + 2 * c - 2); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Stc)
