// Jma: the Jurik-style adaptive filter, three stages with a phase and a power, a value from the
// first price on.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Smooths the price recursively, with constants that create derives once from period, phase and
// power. The first finite price seeds the filter; each later one passes through e0, e1 and e2 in
// that order, and e2 is the step added to the last value. A price that is not finite leaves the
// state untouched.
class Jma final : public Indicator {
public:
    using Params = ParamList<Whole, Real, Whole32>;  // period n, phase, power
    std::optional<double> value;
    uint64_t n = 0;
    double phase = 0.0;
    double beta = 0.0;
    double alpha = 0.0;
    double phase_ratio = 0.0;
    double e0 = 0.0, e1 = 0.0, e2 = 0.0;
    uint32_t power = 0;

    static std::expected<Jma, IndicatorError> create(uint64_t n, double phase, uint32_t power) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        if (!std::isfinite(phase)) return std::unexpected(IndicatorError::invalid_period("JMA phase must be a finite value"));
        if (power < 1 || power > 4) return std::unexpected(IndicatorError::invalid_period("JMA power must be in 1..=4"));
        Jma jma;
        jma.n = n;
        jma.phase = phase;
        jma.power = power;
        // Period 1 gives 0 here, so beta and alpha are 0 and the filter follows the price itself;
        // period 21 gives 9 and beta = 9 / 11.
        const double scaled = (static_cast<double>(n) + (-1.0)) * 0.45;
        jma.beta = scaled / (scaled + 2.0);
        const double b = jma.beta;
        // Beta lies below 1, so a higher power shrinks alpha and makes the filter react faster.
        jma.alpha = power == 1 ? b : power == 2 ? b * b : power == 3 ? b * (b * b) : (b * b) * (b * b);
        // Phase 0 gives 1.5; anything beyond -100 or 100 is held at 0.5 or 2.5.
        double ratio = phase / 100 + 1.5;
        if (ratio < 0.5) ratio = 0.5;
        if (ratio > 2.5) ratio = 2.5;
        jma.phase_ratio = ratio;
        return jma;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double x = input.price;
        if (!std::isfinite(x)) return std::nullopt;
        // Seeding e0 with the price, while e1 and e2 stay 0, keeps a constant series at its own
        // level from the start.
        if (!value) {
            e0 = x;
            value = x;
            return x;
        }
        e0 = x * (1 - alpha) + alpha * e0;
        // Uses the e0 just updated, and the next line needs both new stages but the old value, so
        // these steps cannot be reordered.
        e1 = (x - e0) * (1 - beta) + beta * e1;
        e2 = (alpha * alpha) * e2 + (1 - alpha) * ((1 - alpha) * ((e0 + phase_ratio * e1) - *value));
        value = *value + e2;
        return only_finite(*value);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Jma)
