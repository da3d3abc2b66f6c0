// HighpassFilter: the two-pole high-pass of the price, its cycles without the trend.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/highpass_stage.hpp"

namespace tarvex::indicators {

class HighpassFilter final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period n
    HighpassStage stage;

    static std::expected<HighpassFilter, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        HighpassFilter hf;
        hf.stage = HighpassStage::with_period(n);
        return hf;
    }

    // A value that overflows (a tiny period makes the filter unstable) stays in the stage.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        return only_finite(highpass_step(stage, input.price));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(HighpassFilter)
