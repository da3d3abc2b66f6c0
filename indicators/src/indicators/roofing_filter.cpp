// RoofingFilter: a one-pole high-pass of period hp, then a super smoother of length lp.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/roofing_stage.hpp"

namespace tarvex::indicators {

class RoofingFilter final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // lp period, hp period
    RoofingStage stage;

    static std::expected<RoofingFilter, IndicatorError> create(uint64_t lp, uint64_t hp) {
        if (lp == 0 || hp == 0) return std::unexpected(IndicatorError::zero_period());
        if (lp >= hp) return std::unexpected(IndicatorError::invalid_period("lp_period must be strictly less than hp_period"));
        if (lp > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        RoofingFilter rf;
        rf.stage = RoofingStage::with_periods(lp, hp);
        return rf;
    }

    // The first price gives 0, the second the first one-pole value.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        return only_finite(roofing_step(stage, input.price));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(RoofingFilter)
