// RecoveryFactor: the return of the price since the first one over the deepest fall below its
// running peak, over the whole history.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class RecoveryFactor final : public Indicator {
public:
    using Params = ParamList<>;
    double first = 0.0;
    double last = 0.0;
    double peak = 0.0;
    double max_drawdown = 0.0;
    bool started = false;

    static std::expected<RecoveryFactor, IndicatorError> create() { return RecoveryFactor{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        const double x = input.price;
        if (!std::isfinite(x)) return std::nullopt;
        if (!started) {
            started = true;
            first = x;
            peak = x;
        } else {
            if (x > peak) peak = x;
            if (peak > 0.0) {
                const double dd = (peak - x) / peak;
                if (dd > max_drawdown) max_drawdown = dd;
            }
        }
        last = x;
        // The return needs a first price to divide by.
        if (first == 0.0) return std::nullopt;
        if (max_drawdown == 0.0) return 0.0;
        return only_finite((x / first - 1.0) / max_drawdown);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(RecoveryFactor)
