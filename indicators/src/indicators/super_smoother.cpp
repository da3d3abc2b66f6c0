// SuperSmoother: the two-pole super smoother of the price, passing its first two prices unchanged.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/super_smoother.hpp"

namespace tarvex::indicators {

// Passes each finite price through one smoothing stage, whose state is all that is kept between
// updates. The period is checked first and then serves only to set up the stage.
class SuperSmoother final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period n
    SuperSmootherStage stage;

    static std::expected<SuperSmoother, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        SuperSmoother ss;
        ss.stage = SuperSmootherStage::for_length(n);
        return ss;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        // The filter feeds its earlier results back into the next one, so a NaN let in here would
        // stay in the values that follow.
        if (!std::isfinite(input.price)) return std::nullopt;
        return only_finite(super_smoother_step(stage, input.price));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    // The first price already yields a value, so the warmup is 1 whatever the period.
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(SuperSmoother)
