// Psar: Wilder's parabolic stop and reverse, one acceleration schedule for both directions.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/parabolic_sar.hpp"

namespace tarvex::indicators {

class Psar final : public Indicator {
public:
    using Params = ParamList<Real, Real, Real>;  // af_start, af_step, af_max
    ParabolicSar sar;

    static std::expected<Psar, IndicatorError> create(double af_start, double af_step, double af_max) {
        for (const double factor : {af_start, af_step, af_max})
            if (auto ok = check_multiplier(factor); !ok) return std::unexpected(ok.error());
        if (af_start > af_max) return std::unexpected(IndicatorError::invalid_period("af_start must be <= af_max"));
        const SarFactors factors{af_start, af_step, af_max};
        Psar kind;
        kind.sar = ParabolicSar(factors, factors, 0.0, std::nullopt);
        return kind;
    }

    // The stop as a price; the state advances even when the stop is not finite.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        return only_finite(sar.update(input.candle->high, input.candle->low));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Psar)
