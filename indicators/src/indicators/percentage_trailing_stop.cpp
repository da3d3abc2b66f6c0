// PercentageTrailingStop: a stop a fixed percentage of the price away, trailing it.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/price_trail.hpp"

namespace tarvex::indicators {

class PercentageTrailingStop final : public Indicator {
public:
    using Params = ParamList<Real>;  // percentage, without an upper bound
    PriceTrail trail;
    double percentage = 0.0;

    static std::expected<PercentageTrailingStop, IndicatorError> create(double percentage) {
        if (auto ok = check_multiplier(percentage); !ok) return std::unexpected(ok.error());
        PercentageTrailingStop kind;
        kind.percentage = percentage;
        return kind;
    }

    // The distance is a percentage of the price's magnitude, so a negative price trails too.
    std::optional<double> update(const IndicatorInput& input) override {
        const double p = input.price;
        if (!std::isfinite(p)) return std::nullopt;
        const double d = std::fabs(p) * percentage / 100.0;
        return only_finite(trail.step(p, [d](double x) { return x - d; }, [d](double x) { return x + d; }));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(PercentageTrailingStop)
