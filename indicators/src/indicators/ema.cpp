// Ema: the exponential average of the prices, seeded with the mean of the first n.
#include "kind.hpp"
#include "tarvex/indicators/ema_stage.hpp"

namespace tarvex::indicators {

class Ema final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    EmaStage stage;

    static std::expected<Ema, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        Ema ema;
        ema.stage = EmaStage::with_period(n);
        return ema;
    }

    // A price that is not finite leaves the state as it was. A value that overflows stays in
    // the state but is not reported.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        const auto value = ema_update(stage, input.price);
        if (value && std::isfinite(*value)) return *value;
        return std::nullopt;
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(stage.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Ema)
