// SarExt: the parabolic stop and reverse with a chosen start, an offset applied on every reversal
// and separate acceleration schedules for long and short trends. The answer carries the
// direction as its sign: positive while long, negative while short.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/parabolic_sar.hpp"

namespace tarvex::indicators {

class SarExt final : public Indicator {
public:
    // start_value, reverse_offset, then initial factor, step and ceiling long, then short
    using Params = ParamList<Real, Real, Real, Real, Real, Real, Real, Real>;
    ParabolicSar sar;

    static std::expected<SarExt, IndicatorError> create(double start_value, double reverse_offset,
                                                        double af_init_long, double af_step_long, double af_max_long,
                                                        double af_init_short, double af_step_short,
                                                        double af_max_short) {
        // An offset of -0.0 passes: it is not below zero.
        if (!std::isfinite(start_value) || !std::isfinite(reverse_offset) || reverse_offset < 0.0)
            return std::unexpected(IndicatorError::non_positive_multiplier());
        const SarFactors long_factors{af_init_long, af_step_long, af_max_long};
        const SarFactors short_factors{af_init_short, af_step_short, af_max_short};
        for (const SarFactors& side : {long_factors, short_factors}) {
            for (const double factor : {side.init, side.step, side.max})
                if (auto ok = check_multiplier(factor); !ok) return std::unexpected(ok.error());
            if (side.init > side.max)
                return std::unexpected(IndicatorError::invalid_period("acceleration init must be <= max"));
        }
        SarExt kind;
        kind.sar = ParabolicSar(long_factors, short_factors, start_value, reverse_offset);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const auto level = sar.update(input.candle->high, input.candle->low);
        if (!level) return std::nullopt;
        return only_finite(sar.is_short() ? -*level : *level);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(SarExt)
