// RenkoTrailingStop: a stop one brick behind a base that moves in whole bricks with the trend
// and is reset to the price itself on a reversal.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class RenkoTrailingStop final : public Indicator {
public:
    using Params = ParamList<Real>;  // brick
    std::optional<double> brick_base;  // the price from which bricks are counted
    double brick = 0.0;
    bool is_long = true;

    static std::expected<RenkoTrailingStop, IndicatorError> create(double brick) {
        if (auto ok = check_multiplier(brick); !ok) return std::unexpected(ok.error());
        RenkoTrailingStop kind;
        kind.brick = brick;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double p = input.price;
        if (!std::isfinite(p)) return std::nullopt;
        const double b = brick;
        if (!brick_base) {
            brick_base = p;
            return only_finite(p - b);
        }
        double& base = *brick_base;
        if (is_long) {
            if (p < base - b) {
                is_long = false;
                base = p;
                return only_finite(p + b);
            }
            const double k = std::floor((p - base) / b);
            if (k >= 1.0) base += k * b;
            return only_finite(base - b);
        }
        if (p > base + b) {
            is_long = true;
            base = p;
            return only_finite(p - b);
        }
        const double k = std::floor((base - p) / b);
        if (k >= 1.0) base -= k * b;
        return only_finite(base + b);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(RenkoTrailingStop)
