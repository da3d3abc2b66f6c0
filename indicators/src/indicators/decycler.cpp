// Decycler: the price minus its two-pole high-pass, the trend without the cycles.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/highpass_stage.hpp"

namespace tarvex::indicators {

// Runs each finite price through a single recursive filter stage and subtracts the filter's output
// from that same price, giving a value from the first price on.
class Decycler final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period n
    HighpassStage stage;

    static std::expected<Decycler, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        Decycler d;
        d.stage = HighpassStage::with_period(n);
        return d;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double p = input.price;
        // A non-finite price leaves before the stage is touched, since the stage carries its state
        // from price to price and would carry the bad value along.
        if (!std::isfinite(p)) return std::nullopt;
        // The step advances the stage, so it must run exactly once per accepted price.
        return only_finite(p - highpass_step(stage, p));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Decycler)
