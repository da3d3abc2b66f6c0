// UniversalOscillator: the super-smoothed half two-step change of the price over its decaying
// peak, from -1 to 1.
#include <algorithm>

#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/super_smoother.hpp"

namespace tarvex::indicators {

class UniversalOscillator final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period n
    SuperSmootherStage smoother;
    double p1 = 0.0;  // the previous price
    double p2 = 0.0;  // the one before
    uint8_t seen = 0; // prices so far, counted up to 2
    std::optional<double> last;
    uint64_t n = 0;
    double peak = 0.0;

    static std::expected<UniversalOscillator, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        UniversalOscillator uo;
        uo.smoother = SuperSmootherStage::for_length(n);
        uo.n = n;
        return uo;
    }

    // A half-change that overflows repeats the last value and moves nothing but the prices.
    std::optional<double> update(const IndicatorInput& input) override {
        const double p = input.price;
        if (!std::isfinite(p)) return std::nullopt;
        if (seen < 2) {
            ++seen;
            shift(p);
            return std::nullopt;
        }
        const double w = (p - p2) * 0.5;
        if (!std::isfinite(w)) {
            shift(p);
            return only_finite(last);
        }
        const double f = super_smoother_step(smoother, w);
        peak = std::fmax(std::fabs(f), peak * 0.991);
        double value = 0.0;
        if (peak > 0.0) {
            value = f / peak;
            value = std::clamp(value, -1.0, 1.0);
        }
        shift(p);
        last = value;
        return only_finite(value);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<3>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }

private:
    void shift(double p) {
        p2 = p1;
        p1 = p;
    }
};

}  // namespace tarvex::indicators

TARVEX_KIND(UniversalOscillator)
